# Game data entry 12: the sequence-memory minigame's parameters (int rows).
# Row 0: the results page's lines: tally word 15 (right answers), 13
# (mistakes), and a goal line (31, the level's goal text). Row 2: the
# lines' texts. Row 6: the target, the turns to complete, by level 0 to 4,
# and 0 for the bonus level 5 (it runs until the first mistake). Row 7: no
# time limit at any level. Rows 1, 3, 4 and 5 are read by nothing.
list [
  ints [15 13 31]
  ints [0]
  ints [4224 4225 4142]
  ints [0]
  ints [0]
  ints [0]
  ints [3 4 5 6 8 0]
  ints [0 0 0 0 0 0]
]
