# Game data entry 5: instruction lengths by opcode; placeholder until the scripts come.
bytes [1]
