# Game data entry 15: gold panning parameters (int rows); placeholder.
list [ ints [0] ]
