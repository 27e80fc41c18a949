# Game data entry 8: event condition lists; placeholder.
list []
