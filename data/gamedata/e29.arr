# Game data entry 29: item table (an int row per item); placeholder.
list []
