# Game data entry 26: path steps per path; placeholder.
list []
