# Game data entry 34: the location texts, a short row each: the id (the
# actor key of a leg entry), the name text, the detail text (table 2).
list [
  shorts [100 5200 5201]  shorts [101 5202 5203]  shorts [102 5204 5205]
  shorts [103 5206 5207]  shorts [104 5208 5209]  shorts [105 5210 5211]
  shorts [106 5212 5213]  shorts [107 5214 5215]  shorts [108 5216 5217]
  shorts [109 5218 5219]  shorts [110 5220 5221]  shorts [111 5222 5223]
  shorts [112 5224 5225]  shorts [113 5226 5227]  shorts [114 5228 5229]
  shorts [115 5230 5231]  shorts [116 5232 5233]  shorts [117 5234 5235]
  shorts [118 5236 5237]
]
