# Game data entry 21: the names (text ids of table 2) drawn for the leader
# and for companions of look 0.
shorts [5120 5121 5122 5123 5124 5125 5126 5127 5128 5129]
