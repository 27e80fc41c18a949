# Game data entry 25: the actor kinds, an int row each: the actor key a leg
# entry of type 3 names (its word 3), the actor type (the animation of
# sprite slot 53 it shows). Roadside types: 2 shepherd, 3 grazing sheep,
# 4 milestone, 5 pedlar, 9 wayside shrine, 10 ferryman, 11 peat stack,
# 12 cairn. Every kind of a key stands an actor.
list [
  ints [100 4]  ints [101 11] ints [102 2]                 # leg 1
  ints [103 3]  ints [104 4]  ints [105 5]                 # leg 2
  ints [106 9]  ints [107 10] ints [108 3]                 # leg 3
  ints [109 4]  ints [110 9]                               # leg 4
  ints [111 12] ints [112 2]  ints [113 3]                 # leg 5
  ints [114 12] ints [115 4]                               # leg 6
  ints [116 9]  ints [117 12]                              # leg 7
  ints [118 5]                                             # leg 1, after a completed journey
]
