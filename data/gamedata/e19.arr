# Game data entry 19: the leg entries once a journey was completed: those
# of entry 18 (its words are described there), with script 18, a shorter
# start, in place of 10 and a pedlar (actor key 118, script 118) on the
# first leg.
list [
  list []                                   # 0 Tarnvale: never travelled
  list [                                    # 1 Hobb's Cross, 60
    shorts [ 0 1 0  18  0 0 0]
    shorts [12 3 1 100 -1 0 0]              # milestone
    shorts [28 3 1 101 -1 0 0]              # peat stack
    shorts [36 3 1 118 -1 0 0]              # pedlar
    shorts [44 3 1 102 -1 0 0]              # shepherd
    shorts [60 1 0  11  0 0 0]
  ]
  list [                                    # 2 Greywater Tarn, 70
    shorts [10 3 1 103 -1 0 0]              # sheep
    shorts [26 3 1 104 -1 0 0]              # milestone
    shorts [50 3 1 105 -1 0 0]              # pedlar
    shorts [70 1 0  12  0 0 0]
  ]
  list [                                    # 3 Alder Ford, 80
    shorts [14 3 1 106 -1 0 0]              # shrine
    shorts [56 3 1 107 -1 0 0]              # ferryman
    shorts [70 3 1 108 -1 0 0]              # sheep
    shorts [80 1 0  13  0 0 0]
  ]
  list [                                    # 4 Millbeck, 70
    shorts [20 3 1 109 -1 0 0]              # milestone
    shorts [52 3 1 110 -1 0 0]              # shrine
    shorts [70 1 0  14  0 0 0]
  ]
  list [                                    # 5 Raven Scar, 80
    shorts [16 3 1 111 -1 0 0]              # cairn
    shorts [40 3 1 112 -1 0 0]              # shepherd
    shorts [64 3 1 113 -1 0 0]              # sheep
    shorts [80 1 0  15  0 0 0]
  ]
  list [                                    # 6 Windgap Pass, 70
    shorts [24 3 1 114 -1 0 0]              # cairn
    shorts [48 3 1 115 -1 0 0]              # milestone
    shorts [70 1 0  16  0 0 0]
  ]
  list [                                    # 7 Quillmoor, 60
    shorts [20 3 1 116 -1 0 0]              # shrine
    shorts [40 3 1 117 -1 0 0]              # cairn
    shorts [60 1 0  17  0 0 0]
  ]
]
