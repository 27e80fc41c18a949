# Game data entry 23: name text ids of companion look 2; placeholder.
shorts []
