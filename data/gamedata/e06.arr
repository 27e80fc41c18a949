# Game data entry 6: scripts, first part (a short array each); placeholder.
list []
