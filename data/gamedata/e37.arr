# Game data entry 37: gold panning table; placeholder.
ints []
