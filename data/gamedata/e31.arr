# Game data entry 31: the pipe board's layouts, 38 words a level (levels 0
# to 6): the source's column, the sink's column, then cells 0 to 35 row by
# row: the piece in the low byte (1 | vertical, 2 - horizontal, 4 7 bend
# bottom-left, 8 F bottom-right, 16 J top-left, 32 L top-right, 64 ? a
# random pipe, 128 # a boulder), 65536 a coin (c), 131072 a crack (h).
# The board each level starts with; the pieces in the comment are the
# solved board, and the swaps named scramble it.
ints [
  # Level 0: source column 1, sink column 1; solved path 1 7 13 19 25 31; scrambled by 6<>7
  #   # | # # # #
  #   - | - # # #
  #   # |c # F - 7
  #   # | # | # |
  #   # |c # L - J
  #   # | # # # #
  1 1
  128 1 128 128 128 128
  1 2 2 128 128 128
  128 65537 128 8 2 4
  128 1 128 1 128 1
  128 65537 128 32 2 16
  128 1 128 128 128 128
  # Level 1: source column 2, sink column 3; solved path 2 8 14 15 21 27 33; scrambled by 14<>12 21<>24 15<>19
  #   # # | # F 7
  #   - # |c # | |
  #   7 # L 7 # |
  #   # - # | # J
  #   F - # |c # #
  #   # # # | - #
  2 3
  128 128 1 128 8 4
  2 128 65537 128 1 1
  32 128 4 2 128 1
  128 4 128 8 128 16
  1 2 128 65537 128 128
  128 128 128 1 2 128
  # Level 2: source column 0, sink column 5; solved path 0 6 7 8 14 20 21 22 23 29 35; scrambled by 7<>9 20<>32 22<>3
  #   | # # F - 7
  #   L -c 7 | # |
  #   # # | # # |
  #   F # L - -c 7
  #   | |h # # # |
  #   # # F - # |
  0 5
  1 128 128 2 2 4
  32 65537 4 2 128 1
  128 128 1 128 128 1
  8 128 8 2 65544 4
  1 131073 128 128 128 1
  128 128 32 2 128 1
  # Level 3: source column 3, sink column 0; solved path 3 9 8 7 13 12 18 24 30; scrambled by 9<>22 13<>26 18<>8
  #   ? # # | ? ?
  #   # F - J # ?
  #   F J ?c # ?h ?
  #   |c # ? # - ?
  #   | ? - -h ? ?
  #   | # ? ? # ?
  3 0
  64 128 128 1 64 64
  128 8 1 2 128 64
  8 2 65600 128 131136 64
  65538 128 64 128 16 64
  1 64 16 131074 64 64
  1 128 64 64 128 64
  # Level 4: source column 5, sink column 2; solved path 5 11 10 9 8 7 13 19 20 21 22 28 27 26 32; scrambled by 7<>19 9<>13 22<>28 26<>34
  #   ? ? # # ? |
  #   ? F - - -c J
  #   ? | ?h ? # ?
  #   # L - -c 7 ?
  #   ? ? F - J ?
  #   ? # | ? -h ?
  5 2
  64 64 128 128 64 1
  64 32 2 1 65538 16
  64 2 131136 64 128 64
  128 8 2 65538 16 64
  64 64 2 2 4 64
  64 128 1 64 131080 64
  # Level 5: source column 0, sink column 0; solved path 0 6 12 13 14 15 16 22 28 27 26 25 24 30; scrambled by 12<>15 14<>34 25<>22 28<>26
  #   | # ? ? ? ?
  #   |c ? ? ?h ? ?
  #   L - - -c 7 ?
  #   ? # ?h # | ?
  #   F - - - J ?
  #   | ? ? # |c ?
  0 0
  1 128 64 64 64 64
  65537 64 64 131136 64 64
  2 2 1 65568 4 64
  64 128 131136 128 2 64
  8 1 16 2 2 64
  1 64 64 128 65538 64
  # Level 6: source column 4, sink column 2; solved path 4 10 9 8 14 13 19 18 24 25 31 32; scrambled by 8<>19 13<>9 18<>31 25<>14 32<>10
  #   ? ? ? # | ?
  #   ? ? F - J ?
  #   ?h F J # ? ?
  #   F J ? ?c ? #
  #   L 7 ?h ? # ?
  #   ? L 7 ? ? ?
  4 2
  64 64 64 128 1 64
  64 64 16 8 4 64
  131136 2 4 128 64 64
  32 8 64 65600 64 128
  32 16 131136 64 128 64
  64 8 16 64 64 64
]
