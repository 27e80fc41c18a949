# Game data entry 26: the steps of the 12 ambient paths, a short list each
# of three values a step: the text id (table 2), the entity type of the
# speaker (13 the leader, 15 to 17 the companions), the time shown in ms.
list [
  shorts [5150 13 3000  5151 15 2500]                  # 0
  shorts [5152 16 3000  5153 13 2500]                  # 1 pace 3
  shorts [5154 17 3000  5155 15 2500]                  # 2 pace 1
  shorts [5156 15 3000  5157 16 2000]                  # 3 at night
  shorts [5158 16 3000]                                # 4 by day
  shorts [5159 13 3000  5160 17 3000]                  # 5 at night, pace 1
  shorts [5161 17 3000  5162 15 1500  5163 16 2000]    # 6
  shorts [5164 15 3000  5165 13 2500  5166 15 1500]    # 7
  shorts [5167 16 3500]                                # 8 by day, pace 2
  shorts [5168 13 3500  5169 17 2500]                  # 9
  shorts [5170 17 3000  5171 16 2000]                  # 10 pace 2
  shorts [5172 16 3500]                                # 11 at night
]
