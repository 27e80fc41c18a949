# Game data entry 12: sequence parameters (int rows); placeholder.
list [ ints [0] ]
