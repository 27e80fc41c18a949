# Game data entry 35: success chance in percent by chance index.
bytes [10 25 40 55 70 85 95]
