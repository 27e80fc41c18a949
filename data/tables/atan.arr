# Entry 1 of the tables pack: for i = 0 to 64, the angle (256ths of a circle)
# whose tangent is i / 64, rounded: round(atan(i / 64) * 256 / (2 pi)).
ints [
   0  1  1  2  3  3  4  4  5  6  6  7  8  8  9  9
  10 11 11 12 12 13 13 14 15 15 16 16 17 17 18 18
  19 19 20 20 21 21 22 22 23 23 24 24 25 25 25 26
  26 27 27 27 28 28 29 29 29 30 30 30 31 31 31 32
  32
]
