# Game data entry 19: leg entries once a journey was completed; placeholder.
list []
