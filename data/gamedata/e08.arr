# Game data entry 8: the condition lists of the 54 random events (event i
# is script 262 + i), a short list each: an opcode, then its operands; the
# operand the game state selects is added to the event's weight (percent
# chance at its turn). Opcodes: 1 stock fill (4: empty, to 33 %, to 66 %,
# above), 2 condition fill (3), 3 reserve fill (3), 4 money (3: up to 75,
# to 150, above), 5 pace (3: paces 1 to 3), 6 night (2), 7 chance level
# (7), 8 on the moor (1), 9 someone afflicted (2: yes, no), 10 month (12),
# 11 weather (3). Events without a list never come.
list [
  shorts [4 5 20 40  6 20 0]   # 0 (262) a pedlar with wares (a conversation: buy or not)
  shorts [5 5 10 25  3 20 10 5]   # 1 (263) a cracked cart wheel
  shorts [2 30 10 5  11 0 15 25  10 5 5 0 0 0 0 0 0 0 5 10 10]   # 2 (264) a member takes a chill
  shorts [1 30 20 10 0  8 10  10 0 0 0 0 5 10 15 20 15 5 0 0]   # 3 (265) wild berries by the road
  shorts [6 5 25  11 0 10 15]   # 4 (266) lost in the mist
  shorts [11 5 25 10  5 0 5 10]   # 5 (267) the ford runs high
  shorts [11 0 5 40  10 30 30 20 5 0 0 0 0 0 10 20 30]   # 6 (268) snow on the tops
  shorts [7 20 15 10 10 5 5 0  9 15 5]   # 7 (269) good news from a traveller
  shorts []   # 8 (270)
  shorts []   # 9 (271)
  shorts []   # 10 (272)
  shorts []   # 11 (273)
  shorts []   # 12 (274)
  shorts []   # 13 (275)
  shorts []   # 14 (276)
  shorts []   # 15 (277)
  shorts []   # 16 (278)
  shorts []   # 17 (279)
  shorts []   # 18 (280)
  shorts []   # 19 (281)
  shorts []   # 20 (282)
  shorts []   # 21 (283)
  shorts []   # 22 (284)
  shorts []   # 23 (285)
  shorts []   # 24 (286)
  shorts []   # 25 (287)
  shorts []   # 26 (288)
  shorts []   # 27 (289)
  shorts []   # 28 (290)
  shorts []   # 29 (291)
  shorts []   # 30 (292)
  shorts []   # 31 (293)
  shorts []   # 32 (294)
  shorts []   # 33 (295)
  shorts []   # 34 (296)
  shorts []   # 35 (297)
  shorts []   # 36 (298)
  shorts []   # 37 (299)
  shorts []   # 38 (300)
  shorts []   # 39 (301)
  shorts []   # 40 (302)
  shorts []   # 41 (303)
  shorts []   # 42 (304) the empty travel reserve, started by the travel step
  shorts []   # 43 (305)
  shorts []   # 44 (306)
  shorts []   # 45 (307)
  shorts []   # 46 (308)
  shorts []   # 47 (309)
  shorts []   # 48 (310)
  shorts []   # 49 (311)
  shorts []   # 50 (312)
  shorts []   # 51 (313)
  shorts []   # 52 (314)
  shorts []   # 53 (315)
]
