# Game data entry 28: sky colours by sky phase, an int[5] row each: 0 the
# overlay tint (ARGB, 0 none), 1 the palette of sprite slot 20, 2 and 3 the
# sky's top and bottom colours, 4 the palette of the scene sprite.
list [
  ints [0 0 0x6FA8DC 0xCFE2F3 0] ints [0 0 0x6FA8DC 0xCFE2F3 0]
  ints [0 0 0x1C2A4A 0x3D4F73 0] ints [0 0 0x1C2A4A 0x3D4F73 0]
  ints [0 0 0x8896A4 0xB8C2CC 0] ints [0 0 0x8896A4 0xB8C2CC 0]
  ints [0 0 0x232B38 0x434C5A 0] ints [0 0 0x232B38 0x434C5A 0]
  ints [0 0 0xB4C4D4 0xE4ECF4 0] ints [0 0 0xB4C4D4 0xE4ECF4 0]
  ints [0 0 0x2E3A4E 0x56627A 0] ints [0 0 0x2E3A4E 0x56627A 0]
]
