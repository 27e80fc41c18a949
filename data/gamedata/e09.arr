# Game data entry 9: weather tables by weather - 1: particle count, fall step, slant divisor.
list [ bytes [40 6 4] bytes [60 2 8] ]
