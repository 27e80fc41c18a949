# Game data entry 4: phase lengths in ms: day, night, status changes and sky blend.
shorts [24000 12000 2000]
