# Game data entry 17: leg table, a short row per route location; placeholder.
list []
