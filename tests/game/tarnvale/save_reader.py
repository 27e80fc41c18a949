#!/usr/bin/env python3
"""Reads the game-state words out of a saved record, by the independent layout
of save_layout.py: the words are unpacked at their section's offset, then
packed back with save_layout.pack over the record itself, which must give the
same bytes. Prints one "NAME VALUE" line per word asked for, and for
"awards" or "awardLevels" the minigames' played-level bits, minigame 0 to 9.

  save_reader.py RECORD NAME=INDEX ...     e.g. money=6 location=37
  save_reader.py RECORD awards awardLevels
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell"))
import save_layout  # noqa: E402

GAME_STATE = 4
WORDS = 71
AWARD_SECTIONS = {"awards": 12660, "awardLevels": 12680}


def main(argv):
    record = open(argv[1], "rb").read()
    if len(record) != save_layout.SIZE:
        sys.exit("the record has %d bytes, not %d" % (len(record), save_layout.SIZE))
    words = list(struct.unpack_from("<%di" % WORDS, record, GAME_STATE))
    again = save_layout.pack({"base": record.hex(), "sections": [GAME_STATE], "gameState": words})
    if again != record:
        sys.exit("the game state does not pack back to the same record")
    for pair in argv[2:]:
        if pair in AWARD_SECTIONS:
            bits = list(struct.unpack_from("<10h", record, AWARD_SECTIONS[pair]))
            again = save_layout.pack({"base": record.hex(), "sections": [AWARD_SECTIONS[pair]], pair: bits})
            if again != record:
                sys.exit("the %s do not pack back to the same record" % pair)
            print(pair, " ".join(str(b & 0xFFFF) for b in bits))
            continue
        name, index = pair.split("=")
        print(name, words[int(index)])


if __name__ == "__main__":
    main(sys.argv)
