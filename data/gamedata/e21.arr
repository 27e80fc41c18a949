# Game data entry 21: name text ids of companion look 0; placeholder.
shorts []
