# Game data entry 25: actor kinds (int rows: key, type); placeholder.
list []
