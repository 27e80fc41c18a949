#!/usr/bin/python3
"""The route map's marker model worked out on its own for the journal
fixture's route (tests/game/screens/JournalFixture.h), with integer
arithmetic as the rules say it in words:

- the root (parent key 23), or a location whose parent is found nowhere at
  or after it, is anchored at (200, 1); every other location at its parent's
  anchor plus the first point of the parent's polyline;
- for each location in order: its entries shown on the map and still
  ahead, then one location marker per group of siblings (same parent key);
  last the party's marker; sorted by descending location, then descending
  key, by exchanges of pairs;
- a distance d on a leg is d * L / leg length along the polyline (L the sum
  of the segments, each sqrt((dx^2 + dy^2) * 256) truncated, so 8.8);
  zero-length segments hold nothing; a point of a segment is start +
  (a - acc) * (end - start) / s per axis, truncating towards zero; the
  location marker stands at the anchor; every place less (175, 170).

Prints "anchor i x y" per location, "marker kind location entry key x y"
per row in list order and "cursor r", the party's row.
"""
import math

ROUTE = [  # key, parent, leg length, polyline, entries (position, shown)
    (10, 11, 0, [], [(0, 1)]),
    (11, 12, 7, [(60, 80), (60, 0), (0, 0)], [(2, 1), (4, 1), (6, 1), (5, 0)]),
    (12, 14, 10, [(100, -30), (40, -30), (0, 0)], [(5, 1)]),
    (13, 14, 5, [(0, 50), (0, 0)], [(1, 1)]),
    (14, 15, 12, [(30, 40), (0, 0)], [(6, 1)]),
    (15, 23, 8, [(80, 60), (0, 0)], [(8, 1)]),
    (16, 15, 4, [(10, 0), (10, 0), (0, 0)], [(2, 1)]),
]
CURRENT, DONE = 1, 3  # leg 1, whole units done


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def parent_of(i):
    for j in range(i, len(ROUTE)):
        if ROUTE[j][0] == ROUTE[i][1]:
            return j
    return None


anchors = {}
for i in reversed(range(len(ROUTE))):  # every parent here lies after its child
    j = None if ROUTE[i][1] == 23 else parent_of(i)
    if j is None:
        anchors[i] = (200, 1)
    else:
        px, py = ROUTE[j][3][0]
        anchors[i] = (anchors[j][0] + px, anchors[j][1] + py)


def ahead(l, position, shown):
    return shown == 1 and (l > CURRENT or (l == CURRENT and position > DONE))


rows = []
for l, (key, parent, length, line, entries) in enumerate(ROUTE):
    for e, (position, shown) in enumerate(entries):
        if ahead(l, position, shown):
            rows.append([0, l, e, position, 0, 0])
    if not any(r[0] == 1 and ROUTE[r[1]][1] == parent for r in rows):
        rows.append([1, l, 0, length, 0, 0])
rows.append([2, CURRENT, 0, DONE, 0, 0])
for i in range(len(rows)):
    for j in range(i + 1, len(rows)):
        a, b = rows[i], rows[j]
        if a[1] < b[1] or (a[1] == b[1] and a[3] < b[3]):
            rows[i], rows[j] = b, a


def find(kind, l, e):
    for r in rows:
        if r[0] == kind and (kind == 2 or (r[1] == l and (kind == 1 or r[2] == e))):
            return r
    return None


for l in reversed(range(len(ROUTE))):
    key, parent, length, line, entries = ROUTE[l]
    if not line:
        continue
    ax, ay = anchors[l]
    pts = [(ax + x, ay + y) for x, y in line]
    segs = [math.isqrt(((pts[k][0] - pts[k - 1][0]) ** 2 + (pts[k][1] - pts[k - 1][1]) ** 2) * 256)
            for k in range(1, len(pts))]
    total = sum(segs)
    arc = lambda d: 0 if length == 0 else trunc_div(d * total, length)
    wanted = [(find(0, l, e), arc(p)) for e, (p, shown) in enumerate(entries) if ahead(l, p, shown)]
    if l == CURRENT:
        wanted.append((find(2, 0, 0), arc(DONE)))
    acc = 0
    for k in range(1, len(pts)):
        s = segs[k - 1]
        if s == 0:
            continue
        for row, a in wanted:
            if acc <= a <= acc + s:
                (x0, y0), (x1, y1) = pts[k - 1], pts[k]
                row[4] = x0 + trunc_div((a - acc) * (x1 - x0), s) - 175
                row[5] = y0 + trunc_div((a - acc) * (y1 - y0), s) - 170
        acc += s
    place = find(1, l, 0)
    if place is not None:
        place[4], place[5] = ax - 175, ay - 170

for i in range(len(ROUTE)):
    print("anchor", i, *anchors[i])
for r in rows:
    print("marker", *r)
print("cursor", rows.index(find(2, 0, 0)))
