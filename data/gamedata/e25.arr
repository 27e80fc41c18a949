# Game data entry 25: the actor kinds, an int row each: the actor key a leg
# entry of type 3 names (its word 3), the actor type (the animation of
# sprite slot 53 it shows). Roadside types: 16 shepherd, 17 grazing sheep,
# 18 milestone, 19 pedlar, 9 wayside shrine, 10 ferryman, 11 peat stack,
# 12 cairn. Every kind of a key stands an actor.
list [
  ints [100 18]  ints [101 11]  ints [102 16]        # leg 1
  ints [103 17]  ints [104 18]  ints [105 19]        # leg 2
  ints [106 9]   ints [107 10]  ints [108 17]        # leg 3
  ints [109 18]  ints [110 9]                        # leg 4
  ints [111 12]  ints [112 16]  ints [113 17]        # leg 5
  ints [114 12]  ints [115 18]                       # leg 6
  ints [116 9]   ints [117 12]                       # leg 7
  ints [118 19]                                      # leg 1, after a completed journey
]
