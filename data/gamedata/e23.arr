# Game data entry 23: the names (text ids of table 2) of companions of look 2.
shorts [5136 5137 5138 5139 5140 5141]
