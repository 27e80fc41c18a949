#!/usr/bin/env python3
"""The save buffer's layout, written from its section table alone.

Reads a JSON description of the game's saved values on stdin and prints the
12780-byte buffer as hex: the "base" bytes (hex) with the listed "sections"
packed over them (all thirteen when the list is absent). Little-endian
throughout; a name is a length byte (at most 7) and one byte per character
(its low 8 bits).

  {"base": "...", "sections": [0, 12656], "options": 5, "gameState": [71 ints],
   "partyNames": [5 strings or null], "cooldowns": [54], "journal": [44][20][5],
   "visited": [44], "objectives": [58][3], "legEntries": [44][5][7],
   "nextLegEntry": n, "autosave": n, "awards": [10], "awardLevels": [10],
   "resultsNames": [5 strings or null], "results": [5][2]}
"""
import json
import struct
import sys

SIZE = 12780


def flat(rows):
    return [v for row in rows for v in (flat(row) if isinstance(row, list) else [row])]


def name_bytes(name):
    data = bytes(ord(c) & 0xFF for c in name[:7])
    return bytes([len(data)]) + data


def put_name(buf, offset, name):
    data = name_bytes(name)
    buf[offset:offset + len(data)] = data


def pack(values):
    buf = bytearray(bytes.fromhex(values["base"]) if "base" in values else bytes(SIZE))
    assert len(buf) == SIZE
    sections = values.get("sections")

    def wanted(offset):
        return sections is None or offset in sections

    if wanted(0):
        struct.pack_into("<i", buf, 0, values["options"])
    if wanted(4):
        struct.pack_into("<71i", buf, 4, *values["gameState"])
    if wanted(288):
        for i, name in enumerate(values["partyNames"]):
            put_name(buf, 288 + 8 * i, name or "")
    if wanted(328):
        struct.pack_into("<54b", buf, 328, *values["cooldowns"])
    if wanted(382):
        struct.pack_into("<4400h", buf, 382, *flat(values["journal"]))
    if wanted(9182):
        struct.pack_into("<44b", buf, 9182, *values["visited"])
    if wanted(9226):
        struct.pack_into("<174h", buf, 9226, *flat(values["objectives"]))
    if wanted(9574):
        struct.pack_into("<1540h", buf, 9574, *flat(values["legEntries"]))
    if wanted(12654):
        struct.pack_into("<H", buf, 12654, values["nextLegEntry"] & 0xFFFF)
    if wanted(12656):
        low = values["autosave"] & 0xFFFF
        struct.pack_into("<i", buf, 12656, low - 0x10000 if low >= 0x8000 else low)
    if wanted(12660):
        struct.pack_into("<10h", buf, 12660, *values["awards"])
    if wanted(12680):
        struct.pack_into("<10h", buf, 12680, *values["awardLevels"])
    if wanted(12700):
        for i, name in enumerate(values["resultsNames"]):
            if name is None:
                continue  # the entry keeps its bytes
            put_name(buf, 12700 + 16 * i, name)
            struct.pack_into("<2i", buf, 12700 + 16 * i + 8, *values["results"][i])
    return bytes(buf)


if __name__ == "__main__":
    sys.stdout.write(pack(json.load(sys.stdin)).hex())
