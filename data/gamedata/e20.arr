# Game data entry 20: event filter per route location; placeholder.
list []
