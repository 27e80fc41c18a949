# Game data entry 33: route map rows per route location; placeholder.
list []
