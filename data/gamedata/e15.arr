# Game data entry 15: gold panning's parameters (int rows). Row 0: the
# results page's lines: tally word 14 (nuggets), 23 (money), 24 (seconds
# of the time limit used) and a goal line (31: the goal text 4152). Row 2:
# the lines' texts. Row 5: money per nugget by level 0 to 4; row 6: the
# target, nuggets by level; row 7: the time limit in seconds by level.
# Rows 1, 3 and 4 are read by nothing.
list [
  ints [14 23 24 31]
  ints [0]
  ints [4240 4227 4228 4152]
  ints [0]
  ints [0]
  ints [5 6 8 10 12]
  ints [3 4 5 6 7]
  ints [45 60 60 75 90]
]
