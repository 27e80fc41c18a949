# Game data entry 37: gold panning's drift table, one column a phase. Row
# 0: the end of the phase in seconds of play (the last lasts to the end);
# row 1: the drift rate the phase ramps to (x 256: the lean's speed); row 2:
# the ramp's time in ms, before the start choice's pace (200, 180, 150 %).
list [
  ints [10 25 45 90]
  ints [12 18 24 30]
  ints [1500 1500 1200 1000]
]
