# Game data entry 11: hunting parameters (int rows); placeholder.
list [ ints [0] ]
