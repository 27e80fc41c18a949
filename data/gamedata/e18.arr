# Game data entry 18: leg entries per route location; placeholder.
list []
