# Game data entry 36: objective definitions (short rows); placeholder.
list []
