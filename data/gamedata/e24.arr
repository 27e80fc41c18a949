# Game data entry 24: speed bands: per start choice, three rows of signed bytes by pace.
list [
  list [ bytes [2 3 4 5] bytes [1 2 3 4] bytes [1 1 2 3] ]
  list [ bytes [2 3 5 6] bytes [2 3 4 5] bytes [1 2 3 4] ]
  list [ bytes [1 2 3 4] bytes [1 1 2 3] bytes [1 1 1 2] ]
]
