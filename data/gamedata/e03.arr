# Game data entry 3: condition rates: per start choice, signed bytes by consumption rate + 1.
list [ bytes [1 0 -1 -2] bytes [2 1 0 -1] bytes [0 -1 -2 -3] ]
