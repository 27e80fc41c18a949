# Game data entry 34: location texts (short rows); placeholder.
list []
