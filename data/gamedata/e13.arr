# Game data entry 13: the picture puzzle's parameters (int rows). Row 0:
# the results page's lines: tally word 15 (pieces laid), 24 (seconds used)
# and a goal line (31: the goal text 4144). Row 2: the lines' texts. Row 6:
# no target (the HUD counts the pieces); row 7: the time limit in seconds
# by level 0 to 3. Rows 1, 3, 4 and 5 are read by nothing.
list [
  ints [15 24 31]
  ints [0]
  ints [4241 4228 4144]
  ints [0]
  ints [0]
  ints [0]
  ints [0 0 0 0]
  ints [150 120 100 80]
]
