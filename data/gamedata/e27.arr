# Game data entry 27: path conditions per path; placeholder.
list []
