# Game data entry 0: the menu item lists, each a list of text ids (shorts).
list [
  # 0 main menu: continue, new journey, new journey by the lake road, about
  # the game (the promotion), leaderboards, options, minigames, status, guide, exit
  shorts [2059 2060 2061 2062 2064 2065 2066 2067 2068 2069]
  # 1 options: sound, vibration, erase the saved journey
  shorts [2119 2120 2121]
  # 2 start choices of a new journey: gentle, steady, hard
  shorts [2124 2125 2126]
  # 3 yes / no
  shorts [2054 2055]
  # 4 pause menu: resume, sound, status, main menu, quit, leave the minigame
  shorts [2115 2065 2067 2116 2117 2118]
  # 5 paces of the travel view, fastest first (brisk, steady, easy, rest):
  # the interface sprite's frames of the travel bar with that pace chosen
  shorts [360 361 362 363]
  # 6 the bar of the halted party: route map, objectives, diary, status,
  # collection, make camp, forage (the last two only on the road)
  shorts [9013 9014 9015 9016 9017 9018 9019]
  # 7 minigames, 2070 + minigame: those with a screen (0 and 5 to 9)
  shorts [2070 2075 2076 2077 2078 2079]
  # 8 levels: base levels 1 to 15, then the bonus levels
  shorts [2090 2091 2092 2093 2094 2095 2096 2097 2098 2099 2100 2101 2102 2103 2104
          2105 2106 2107 2108]
  # 9 the demo conversation's answers: wade, pay the ferryman, wait, the mill road
  shorts [5902 5903 5904 5905]
  # 10 foraging (script 74): gather by the road (first, what a bare action
  # key takes), go hunting on the moor (the hunt)
  shorts [6613 6614]
  # 11 to 70: empty until their screens come
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  shorts []
  # 71 the figure choice: the four figures of the inn yard, by position
  shorts [9512 9513 9514 9515]
  # 72 the mill race at Quillmoor: walk on (first, what a bare action key
  # takes), set the channel right (the pipe board), pan the stream (gold
  # panning)
  shorts [6603 6604 6621]
  # 73 the figure choice's second list (never drawn): 8826 and 8827 hidden,
  # then the companions' looks
  shorts [8826 8827 8828 8829 8830]
  # 74 the places ahead of the party that the route map's pick offers
  # (route locations, not texts): Alder Ford to Quillmoor
  shorts [3 4 5 6 7]
]
