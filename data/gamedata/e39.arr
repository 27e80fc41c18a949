# Game data entry 39: catalogue surcharge per place; placeholder.
ints []
