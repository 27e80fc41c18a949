# Game data entry 28: sky colours by sky phase, (night + 2 x weather) x 2 + h
# (h 0 the transition row shown as a day or night begins, 1 the steady row).
# A row: overlay ARGB (the minigames' tint, 0 none), palette of sprite slot 20
# (0: the slot has no bank), sky top, sky bottom (0xRRGGBB), palette of the
# scene's ground (art/ground.json: 0 day, 1 night, 2 rain, 3 rain at night,
# 4 snow, 5 snow at night; slot 112 adds 6 in the steady row).
list [
  ints [0          0 0xE8A07A 0xF6D7A8 0] ints [0          0 0x6FA8DC 0xCFE2F3 0]
  ints [0x40182040 0 0x4A3A6A 0xC88A6A 1] ints [0x60101838 0 0x1C2A4A 0x3D4F73 1]
  ints [0x20303840 0 0x8896A4 0xB8C2CC 2] ints [0x20303840 0 0x8896A4 0xB8C2CC 2]
  ints [0x60101828 0 0x232B38 0x434C5A 3] ints [0x60101828 0 0x232B38 0x434C5A 3]
  ints [0x18D0E0F0 0 0xB4C4D4 0xE4ECF4 4] ints [0x18D0E0F0 0 0xB4C4D4 0xE4ECF4 4]
  ints [0x50182038 0 0x2E3A4E 0x56627A 5] ints [0x50182038 0 0x2E3A4E 0x56627A 5]
]
