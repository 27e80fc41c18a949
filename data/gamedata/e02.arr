# Game data entry 2: reserve rates: per start choice, signed bytes by pace.
list [ bytes [0 1 2 3] bytes [0 1 1 2] bytes [1 2 3 4] ]
