# Game data entry 14: pipes parameters (int rows); placeholder.
list [ ints [0] ]
