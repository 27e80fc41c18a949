# Game data entry 22: the names (text ids of table 2) drawn for the second
# party member, and for companions of look 1.
shorts [5130 5131 5132 5133 5134 5135]
