# Game data entry 36: the objective definitions, a short row each. Words:
# 2 the deadline in day phases counted while open (-1 none), 4 the region
# key: the objective closes once the leg of that key lies behind the party
# (keys of 14 and up, such as 23, the end of the route, are not left before
# route location 21), 5 the text id (table 2); 0, 1 and 3 are not used.
list [
  shorts [0 0 24 0 5 5180]    # 0 reach Alder Ford (closes on leg 4)
  shorts [0 0 -1 0 6 5181]    # 1 the letter for Millbeck (closes on leg 5)
  shorts [0 0 80 0 23 5182]   # 2 reach Quillmoor before the first snow
]
