# Game data entry 20: the event filter, per route location a short list of
# the event scripts (262 + event) allowed on its leg (-1 would allow every
# one). Events come from leg 3 on, or on every leg once a journey was
# completed.
list [
  shorts []                          # 0 Tarnvale
  shorts [262 265]                   # 1 Hobb's Cross
  shorts [262 263 265 266]           # 2 Greywater Tarn
  shorts [262 263 264 265 267]       # 3 Alder Ford
  shorts [262 263 264 265 267]       # 4 Millbeck
  shorts [262 263 264 266 268]       # 5 Raven Scar
  shorts [262 263 264 266 268 269]   # 6 Windgap Pass
  shorts [262 264 268 269]           # 7 Quillmoor
]
