# Game data entry 17: the leg table, a short row per route location: the leg
# that ends at that place. Words: 0 leg length (whole distance units),
# 1 name text, 2 detail text, 3 scenery (0 moor, 1 river valley and woods,
# 2 high fells), 4 key, 5 parent key (the key of the next leg; 23 the end of
# the route), 6 end style (0 hamlet and 2 town: feature 6, 1 bridge:
# feature 7), 7 flag bits (bit 0: word 8 holds a link value), 8 link value.
# The journey starts on leg 1; row 0 is Tarnvale, where it sets out.
list [
  shorts [ 0 5096 5104 0 1 2 0 0 0]   # 0 Tarnvale
  shorts [60 5097 5105 0 2 3 0 0 0]   # 1 Hobb's Cross
  shorts [70 5098 5106 0 3 4 0 0 0]   # 2 Greywater Tarn
  shorts [80 5099 5107 1 4 5 1 0 0]   # 3 Alder Ford
  shorts [70 5100 5108 1 5 6 1 0 0]   # 4 Millbeck
  shorts [80 5101 5109 2 6 7 0 0 0]   # 5 Raven Scar
  shorts [70 5102 5110 2 7 8 0 0 0]   # 6 Windgap Pass
  shorts [60 5103 5111 2 8 23 2 0 0]  # 7 Quillmoor
]
