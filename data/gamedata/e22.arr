# Game data entry 22: name text ids of companion look 1; placeholder.
shorts []
