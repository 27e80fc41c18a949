# Game data entry 1: stock rates: per start choice, rows by consumption rate of signed bytes by pace.
list [
  list [ bytes [1 2 3 4] bytes [2 3 4 5] bytes [3 4 5 6] ]
  list [ bytes [1 1 2 3] bytes [1 2 3 4] bytes [2 3 4 5] ]
  list [ bytes [2 3 4 5] bytes [3 4 5 6] bytes [4 5 6 7] ]
]
