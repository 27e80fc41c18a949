# Game data entry 13: puzzle parameters (int rows); placeholder.
list [ ints [0] ]
