# Game data entry 32: the route map's strip, the frames of sprite slot 53
# that draw its pieces (piece k covers map x 400 k to 400 k + 399).
shorts [40 41 42]
