# Game data entry 31: pipes board layouts, 38 words a level; placeholder.
ints []
