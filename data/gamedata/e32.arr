# Game data entry 32: map strip frame numbers; placeholder.
shorts []
