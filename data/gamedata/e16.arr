# Game data entry 16: the tile map's parameters (int rows). Row 0: the
# results page's lines: tally word 14 (coins), 23 (money), 24 (seconds of
# the time limit used) and a goal line (31: the goal text 4154). Row 2: the
# lines' texts. Row 5: money per coin by level 0 to 9; row 6: the target,
# coins by level; row 7: the time limit in seconds by level, 0 untimed
# (levels 0 and 5: they end when every coin is taken). Rows 1, 3 and 4 are
# read by nothing.
list [
  ints [14 23 24 31]
  ints [0]
  ints [4242 4227 4228 4154]
  ints [0]
  ints [0]
  ints [2 3 3 4 4 5 5 6 6 8]
  ints [5 5 6 7 8 10 10 11 12 14]
  ints [0 90 90 80 85 0 90 80 90 90]
]
