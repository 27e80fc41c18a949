# Game data entry 27: the conditions of the 12 ambient paths, a short list
# each: opcode 1 v (PACE must be v), 2 v (NIGHT must be v); 0 stands for
# nothing. A path is also left out while one of its speakers is lost.
list [
  shorts []            # 0
  shorts [1 3]         # 1
  shorts [1 1]         # 2
  shorts [2 1]         # 3
  shorts [2 0]         # 4
  shorts [2 1 1 1]     # 5
  shorts []            # 6
  shorts []            # 7
  shorts [2 0 1 2]     # 8
  shorts []            # 9
  shorts [1 2]         # 10
  shorts [2 1 0]       # 11
]
