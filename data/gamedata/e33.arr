# Game data entry 33: the route map's row of each route location (the leg
# table's rows), int[5]: anchor x and y (worked out when the map opens),
# -1 for no place marker, the frame of sprite slot 53 whose points are the
# leg's polyline (from the place before to this one, the last point at the
# anchor), the frame of sprite slot 116 that marks the place in the list of
# places.
list [
  ints [0 0 0 50 1]    # 0 Tarnvale
  ints [0 0 0 51 2]    # 1 Hobb's Cross
  ints [0 0 0 52 3]    # 2 Greywater Tarn
  ints [0 0 0 53 4]    # 3 Alder Ford
  ints [0 0 0 54 5]    # 4 Millbeck
  ints [0 0 0 55 6]    # 5 Raven Scar
  ints [0 0 0 56 7]    # 6 Windgap Pass
  ints [0 0 0 57 8]    # 7 Quillmoor
]
