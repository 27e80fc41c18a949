# Game data entry 30: the catalogue's item lists, one per place (game-state
# word CATALOGUE_PLACE), by route location: every market sells the two
# refills first.
list [
  ints [3 11 0 4 12 13]                     # 0 Tarnvale
  ints [3 11 4 17 24]                       # 1 Hobb's Cross
  ints [3 11 13 9 17 22 31]                 # 2 Greywater Tarn
  ints [3 11 8 16 33 19]                    # 3 Alder Ford
  ints [3 11 1 10 0 5 13 14 15 18 20 28 25] # 4 Millbeck
  ints [3 11 6 12 21 26]                    # 5 Raven Scar
  ints [3 11 2 7 13 23 29]                  # 6 Windgap Pass
  ints [3 11 27 30 32]                      # 7 Quillmoor
]
