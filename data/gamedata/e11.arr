# Game data entry 11: the hunt's parameters (int rows). Row 0: the results
# page's lines: tally word 0 (shots), 1 (hits), 7 (hit rate in per cent)
# and a goal line (31). Row 2: the lines' texts; its last entry is also the
# first of the goal texts, one a level (4253 + level). Row 6: the target,
# animals brought to the bag, by level 0 to 6 (the practice level 0 is
# won with the tutorial's hare; levels 3 and 4 count only
# stags; 5, survival, and 6 have none). Row 7: the time limit in seconds
# by level (none for the practice level 0). Rows 1, 3, 4 and 5 are read by
# nothing.
list [
  ints [0 1 7 31]
  ints [0]
  ints [4250 4251 4252 4253]
  ints [0]
  ints [0]
  ints [0]
  ints [1 3 5 2 3 0 0]
  ints [0 60 90 90 120 60 60]
]
