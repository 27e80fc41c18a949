# Game data entry 30: catalogue item lists per place; placeholder.
list []
