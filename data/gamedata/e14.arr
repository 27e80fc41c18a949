# Game data entry 14: the pipe board's parameters (int rows). Row 0: the
# results page's lines: tally word 14 (coins), 23 (money), 24 (seconds of
# the time limit used) and a goal line (31). Row 2: the lines' texts; its
# last entry is also the first of the goal texts, one a level (4232 + level).
# Row 6: no target at any level. Row 7: the time limit in seconds by level
# 0 to 6 (none at level 0); it only counts, the water decides the game.
# Rows 1, 3, 4 and 5 are read by nothing.
list [
  ints [14 23 24 31]
  ints [0]
  ints [4226 4227 4228 4232]
  ints [0]
  ints [0]
  ints [0]
  ints [0 0 0 0 0 0 0]
  ints [0 90 90 80 80 70 60]
]
