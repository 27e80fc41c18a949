# Game data entry 16: tile map parameters (int rows); placeholder.
list [ ints [0] ]
