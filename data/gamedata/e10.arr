# Game data entry 10: weather particle colours by weather - 1.
ints [0x9FB4C8 0xF2F6FF]
