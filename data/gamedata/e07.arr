# Game data entry 7: scripts, second part; placeholder.
list []
