#!/usr/bin/python3
"""Tarnvale's leaderboard server: the remote end of the game's online client.

    tools/leaderboard/server.py [--port 8765] [--db leaderboard.sqlite] ...

Serves HTTP GET on 127.0.0.1. A request is the server address followed by
"?q=" (string-pool entry 120), the packed request text and "&v=1"; the text
is a list of key=value pairs separated by "|" (the keys are string-pool
entries, read from data/strings/pool.json). Answers are texts of "|"-separated
fields: the answer tag, the echoed request type, the server's protocol
version, the outcome keyword and the type's own fields.

Request types: login (11), score submission (0), top list (12), near list
(13), set a value (8), status (9). Players are known by the client id; a
name (3 to 7 of "A"-"Z", "0"-"9", "_") belongs to one id at a time, and a
ten-digit code chosen with it lets another id take it over. Boards 0 to 7
keep each id's best score with its extra value.

Login errors: 25 unknown player (enter a name and a code), 3 the name is
not allowed, 5 the name is taken (field 6 proposes a free one), 2 the code
does not match the name's. Other errors: 1 bad request, 4 unknown player.

Faults a client must survive, from the command line (--fault, repeatable)
or at run time (GET /_fault?...): each is a list of key=value pairs:
    op=login|submit|top|near|set|status   only requests of this kind
    board=N                               only list requests for board N
    once=1                                only the next matching request
    error=N      an error answer with code N (field6=TEXT adds a sixth field,
                 as login error 5's proposed name)
    delay=MS     the answer waits MS milliseconds
    cut=N        only the first N bytes of the body, then the connection closes
    rows=N       a list answer with N made-up rows (a huge row count)
    status=N     HTTP status N with a short body
    tag=TEXT     the answer carries TEXT in place of its tag
    zeros=N      a body of N bytes whose every 16th byte is zero
GET /_fault?clear=1 removes them all. GET /_log answers the decoded requests
seen so far, one a line; GET /_inflight the number of requests being answered;
GET /_score?game=G&id=I&board=B&score=S&extra=E puts a score on a board.

--seed N adds N made-up players to each --game (for a look at full boards).
--port 0 takes a free port; the port is printed first ("port N"). With
--stdin-stop the server ends when its standard input closes (the tests start
it so). --dump prints every board's rows from the database and exits.
--tls-cert and --tls-key serve HTTPS.
"""
import argparse
import json
import os
import random
import re
import sqlite3
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_POOL = os.path.join(HERE, "..", "..", "data", "strings", "pool.json")
ALPHABET = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"
NAME = re.compile(r"^[A-Z0-9_]{3,7}$")
CODE = re.compile(r"^[2-9][0-9]{9}$")
CLIENT_ID = re.compile(r"^[0-9a-y]{20}-?[0-9]{1,10}$")
BOARDS = 8
VERSION = "1"

TYPE_SUBMIT, TYPE_SET, TYPE_STATUS, TYPE_LOGIN, TYPE_TOP, TYPE_NEAR = 0, 8, 9, 11, 12, 13
ERR_BAD_REQUEST, ERR_CODE, ERR_NAME, ERR_UNKNOWN, ERR_TAKEN, ERR_NEW_PLAYER = 1, 2, 3, 4, 5, 25


def unpack(text):
    """The request text from its packed form (six bits a character, the
    first bit of a group its least significant, bytes little-endian)."""
    bits, count, out = 0, 0, bytearray()
    for ch in text:
        value = ALPHABET.find(ch)
        if value < 0:
            raise ValueError("not a packed character: %r" % ch)
        bits |= value << count
        count += 6
        if count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    return out.decode("latin-1")


def pack(text):
    """The packed form of a text (for the tests of this server)."""
    bits, count, out = 0, 0, []
    for ch in text.encode("latin-1"):
        bits |= (ch & 0x7F) << count
        count += 8
        while count >= 6:
            out.append(ALPHABET[bits & 63])
            bits >>= 6
            count -= 6
    if count:
        out.append(ALPHABET[bits & 63])
    return "".join(out)


class Protocol:
    """The string-pool entries the protocol is made of."""

    def __init__(self, pool_path):
        with open(pool_path, encoding="utf-8") as f:
            pool = {e["index"]: e["value"] for e in json.load(f)}
        self.tag = pool[26]
        self.error, self.success = pool[27], pool[28]
        self.best, self.rank = pool[35], pool[36]
        self.own_block, self.no_own_block = pool[43], pool[44]
        # The first key of each request, and the keys inside it.
        self.first = {pool[20]: "login", pool[29]: "submit", pool[37]: "top", pool[41]: "near",
                      pool[45]: "set", pool[46]: "status"}
        self.keys = {k: pool[i].strip("|=") for k, i in (
            ("name", 21), ("rows", 22), ("id", 23), ("extra", 25), ("board", 30), ("count", 31),
            ("value", 32), ("score", 33), ("extra_number", 34), ("from", 38), ("list_board", 39))}

    def parse(self, text):
        """(kind, game code, [(key, value), ...]) of a request text."""
        for first, kind in self.first.items():
            if text.startswith(first):
                rest = text[len(first):]
                game, _, tail = rest.partition("|")
                pairs = []
                for item in tail.split("|"):
                    if item == "":
                        continue
                    key, sep, value = item.partition("=")
                    if not sep:
                        raise ValueError("a pair without '=': %r" % item)
                    pairs.append((key, value))
                return kind, game, pairs
        raise ValueError("no known request: %r" % text[:20])


class Store:
    """Players and boards in SQLite; one connection, used under a lock."""

    def __init__(self, path):
        self.lock = threading.Lock()
        self.db = sqlite3.connect(path, check_same_thread=False)
        self.db.executescript("""
            CREATE TABLE IF NOT EXISTS players (
                game TEXT NOT NULL, id TEXT NOT NULL, name TEXT, code TEXT, value INTEGER DEFAULT 0,
                PRIMARY KEY (game, id));
            CREATE TABLE IF NOT EXISTS scores (
                game TEXT NOT NULL, board INTEGER NOT NULL, id TEXT NOT NULL, score INTEGER NOT NULL,
                extra INTEGER NOT NULL DEFAULT 0, at REAL NOT NULL, PRIMARY KEY (game, board, id));
        """)
        self.db.commit()

    def player(self, game, pid):
        return self.db.execute("SELECT name, code FROM players WHERE game=? AND id=?", (game, pid)).fetchone()

    def owner(self, game, name):
        return self.db.execute("SELECT id, code FROM players WHERE game=? AND name=?", (game, name)).fetchone()

    def bind(self, game, pid, name, code):
        self.db.execute("UPDATE players SET name=NULL WHERE game=? AND name=? AND id<>?", (game, name, pid))
        self.db.execute(
            "INSERT INTO players (game, id, name, code) VALUES (?, ?, ?, ?) "
            "ON CONFLICT (game, id) DO UPDATE SET name=excluded.name, code=COALESCE(excluded.code, players.code)",
            (game, pid, name, code))
        self.db.commit()

    def free_name(self, game, name):
        for n in range(2, 1000):
            suffix = str(n)
            candidate = name[:7 - len(suffix)] + suffix
            if self.owner(game, candidate) is None:
                return candidate
        return None

    def ordered(self, game, board):
        return self.db.execute(
            "SELECT s.id, p.name, s.score, s.extra FROM scores s JOIN players p ON p.game=s.game AND p.id=s.id "
            "WHERE s.game=? AND s.board=? AND p.name IS NOT NULL ORDER BY s.score DESC, s.at ASC",
            (game, board)).fetchall()

    def best(self, game, board, pid):
        row = self.db.execute("SELECT score FROM scores WHERE game=? AND board=? AND id=?",
                              (game, board, pid)).fetchone()
        return row[0] if row else None

    def record(self, game, board, pid, score, extra):
        """Keeps the higher score; answers whether this one was higher."""
        old = self.best(game, board, pid)
        if old is not None and old >= score:
            return False
        self.db.execute(
            "INSERT INTO scores (game, board, id, score, extra, at) VALUES (?, ?, ?, ?, ?, ?) "
            "ON CONFLICT (game, board, id) DO UPDATE SET score=excluded.score, extra=excluded.extra, at=excluded.at",
            (game, board, pid, score, extra, time.time()))
        return True


class Leaderboard:
    def __init__(self, protocol, store, games):
        self.p = protocol
        self.store = store
        self.games = games
        self.faults = []
        self.log = []
        self.in_flight = 0
        self.lock = threading.Lock()

    # ---- answers ----
    def answer(self, rtype, outcome, *fields):
        return "|".join([self.p.tag, str(rtype), VERSION, outcome] + [str(f) for f in fields])

    def error(self, rtype, code, text, *more):
        return self.answer(rtype, self.p.error, code, text, *more)

    def ok(self, rtype, *fields):
        return self.answer(rtype, self.p.success, *fields)

    # ---- requests ----
    def handle(self, text):
        """(request kind, answer text) for a request text."""
        kind, game, pairs = self.p.parse(text)
        rtype = {"login": TYPE_LOGIN, "submit": TYPE_SUBMIT, "top": TYPE_TOP, "near": TYPE_NEAR,
                 "set": TYPE_SET, "status": TYPE_STATUS}[kind]
        values = {}
        for key, value in pairs:
            values.setdefault(key, value)
        pid = values.get(self.p.keys["id"], "")
        if self.games and game not in self.games:
            return kind, None, self.error(rtype, ERR_BAD_REQUEST, "unknown game")
        if not CLIENT_ID.match(pid):
            return kind, None, self.error(rtype, ERR_BAD_REQUEST, "bad client id")
        with self.store.lock:
            if kind == "login":
                return kind, None, self.login(game, pid, values)
            if kind == "submit":
                return kind, None, self.submit(game, pid, pairs)
            if kind in ("top", "near"):
                board = self.number(values.get(self.p.keys["list_board"], "0"))
                rows = self.number(values.get(self.p.keys["rows"], "0"))
                if board < 0 or board >= BOARDS or rows < 0:
                    return kind, board, self.error(rtype, ERR_BAD_REQUEST, "bad board or rows")
                return kind, board, (self.top if kind == "top" else self.near)(game, pid, board, rows)
            if self.store.player(game, pid) is None:
                return kind, None, self.error(rtype, ERR_UNKNOWN, "unknown player")
            if kind == "set":
                self.store.db.execute("UPDATE players SET value=? WHERE game=? AND id=?",
                                      (self.number(values.get(self.p.keys["value"], "0")), game, pid))
                self.store.db.commit()
            return kind, None, self.ok(rtype)

    @staticmethod
    def number(text):
        m = re.match(r"\s*([-+]?\d+)", text or "")
        return int(m.group(1)) if m else 0

    def login(self, game, pid, values):
        name = values.get(self.p.keys["name"], "")
        code = values.get(self.p.keys["extra"])
        known = self.store.player(game, pid)
        if name == "":
            if known and known[0]:
                return self.ok(TYPE_LOGIN, 0, known[0])
            return self.error(TYPE_LOGIN, ERR_NEW_PLAYER, "choose a name and a code")
        if not NAME.match(name):
            return self.error(TYPE_LOGIN, ERR_NAME, "name not allowed")
        if code is not None and not CODE.match(code):
            return self.error(TYPE_LOGIN, ERR_CODE, "code not allowed")
        owner = self.store.owner(game, name)
        if owner and owner[0] != pid:
            if code is None:
                return self.error(TYPE_LOGIN, ERR_TAKEN, "name taken", self.store.free_name(game, name) or "")
            if owner[1] != code:
                return self.error(TYPE_LOGIN, ERR_CODE, "code does not match")
            # The name's code: this id takes the name over, with its scores.
            self.store.db.execute("DELETE FROM scores WHERE game=? AND id=?", (game, pid))
            self.store.db.execute("UPDATE scores SET id=? WHERE game=? AND id=?", (pid, game, owner[0]))
            self.store.db.execute("DELETE FROM players WHERE game=? AND id=?", (game, owner[0]))
        self.store.bind(game, pid, name, code)
        return self.ok(TYPE_LOGIN, 0, name)

    def submit(self, game, pid, pairs):
        if self.store.player(game, pid) is None:
            return self.error(TYPE_SUBMIT, ERR_UNKNOWN, "unknown player")
        k = self.p.keys
        records = []  # [board, score, extra]
        i = next((n for n, (key, _) in enumerate(pairs) if key == k["board"]), len(pairs))
        while i < len(pairs):
            if pairs[i][0] != k["board"] or i + 2 >= len(pairs) or pairs[i + 1][0] != k["count"]:
                return self.error(TYPE_SUBMIT, ERR_BAD_REQUEST, "bad score record")
            board, third = self.number(pairs[i][1]), pairs[i + 2]
            if third[0] == k["score"]:
                records.append([board, self.number(third[1]), 0])
                i += 3
            elif third[0] == k["extra_number"] and i + 3 < len(pairs) and pairs[i + 3][0] == k["value"]:
                # The first extra value of the board's last score record.
                for r in reversed(records):
                    if r[0] == board:
                        if self.number(third[1]) == 1:
                            r[2] = self.number(pairs[i + 3][1])
                        break
                i += 4
            else:
                return self.error(TYPE_SUBMIT, ERR_BAD_REQUEST, "bad score record")
        if not records or any(b < 0 or b >= BOARDS for b, _, _ in records):
            return self.error(TYPE_SUBMIT, ERR_BAD_REQUEST, "no score or a bad board")
        previous = self.store.best(game, 0, pid)
        better = False
        for board, score, extra in records:
            beat = self.store.record(game, board, pid, score, extra)
            better = better or (board == 0 and beat)
        self.store.db.commit()
        ids = [row[0] for row in self.store.ordered(game, 0)]
        rank = ids.index(pid) + 1 if pid in ids else -1
        if better and previous is not None:
            return self.ok(TYPE_SUBMIT, self.p.best, previous, self.p.rank, rank)
        return self.ok(TYPE_SUBMIT, self.p.rank, rank)

    @staticmethod
    def row_fields(rank, row):
        return [rank, row[1], row[2], row[3]]

    def top(self, game, pid, board, rows):
        ordered = self.store.ordered(game, board)
        fields = []
        mine = [i for i, row in enumerate(ordered) if row[0] == pid]
        if mine:
            own = ordered[mine[0]]
            fields += [self.p.own_block, mine[0] + 1, own[1], own[2], own[3]]
        else:
            fields += [self.p.no_own_block]
        for i, row in enumerate(ordered[:rows]):
            fields += self.row_fields(i + 1, row)
        return self.ok(TYPE_TOP, *fields)

    def near(self, game, pid, board, rows):
        ordered = self.store.ordered(game, board)
        mine = [i for i, row in enumerate(ordered) if row[0] == pid]
        start = max(0, min(mine[0] - rows // 2, len(ordered) - rows)) if mine else 0
        fields = []
        for i, row in enumerate(ordered[start:start + rows]):
            fields += self.row_fields(start + i + 1, row)
        return self.ok(TYPE_NEAR, *fields)

    # ---- faults ----
    def fault_for(self, kind, board):
        with self.lock:
            for f in self.faults:
                if f.get("op") not in (None, kind):
                    continue
                if "board" in f and (board is None or int(f["board"]) != board):
                    continue
                if f.get("once") == "1":
                    self.faults.remove(f)
                return f
        return None

    def made_up_rows(self, kind, count):
        rtype = TYPE_TOP if kind == "top" else TYPE_NEAR
        fields = [self.p.no_own_block] if kind == "top" else []
        for i in range(count):
            fields += [i + 1, "ROW%d" % (i % 10000), 100000 - i, 0]
        return self.ok(rtype, *fields)


def make_handler(board):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"
        server_version = "TarnvaleLeaderboard/1"

        def log_message(self, *args):
            pass

        def reply(self, status, body, cut=None, delay_ms=0):
            data = body.encode("utf-8")
            if delay_ms:
                time.sleep(delay_ms / 1000.0)
            self.close_connection = True
            try:
                self.send_response(status)
                self.send_header("Content-Type", "text/plain; charset=UTF-8")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data if cut is None else data[:cut])
                self.wfile.flush()
            except (BrokenPipeError, ConnectionResetError):
                pass  # the client gave the request up

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            params = urllib.parse.parse_qs(url.query, keep_blank_values=True)
            if url.path == "/_log":
                with board.lock:
                    self.reply(200, "".join(line + "\n" for line in board.log))
                return
            if url.path == "/_inflight":
                with board.lock:
                    self.reply(200, "%d\n" % board.in_flight)
                return
            if url.path == "/_score":
                # A score put straight on a board for a known client id.
                one = {k: v[0] for k, v in params.items()}
                with board.store.lock:
                    board.store.record(one.get("game", ""), int(one["board"]), one["id"], int(one["score"]),
                                       int(one.get("extra", "0")))
                    board.store.db.commit()
                self.reply(200, "ok\n")
                return
            if url.path == "/_fault":
                with board.lock:
                    if "clear" in params:
                        board.faults.clear()
                    else:
                        board.faults.append({k: v[0] for k, v in params.items()})
                self.reply(200, "ok\n")
                return
            packed = params.get("q", [None])[0]
            if packed is None or params.get("v", [""])[0] != VERSION:
                self.reply(404, "no leaderboard request\n")
                return
            try:
                text = unpack(packed)
                kind, _, pairs = board.p.parse(text)
            except ValueError as e:
                with board.lock:
                    board.log.append("? " + str(e))
                self.reply(400, "bad request\n")
                return
            with board.lock:
                board.log.append(text)
                board.in_flight += 1
            try:
                self.answer_request(text, kind, pairs)
            finally:
                with board.lock:
                    board.in_flight -= 1

        def answer_request(self, text, kind, pairs):
            list_board = None
            if kind in ("top", "near"):
                values = dict(pairs)
                list_board = Leaderboard.number(values.get(board.p.keys["list_board"], "-1"))
            fault = board.fault_for(kind, list_board) or {}
            delay = int(fault.get("delay", 0))
            if "status" in fault:
                self.reply(int(fault["status"]), "fault\n", delay_ms=delay)
                return
            if "zeros" in fault:
                # Letters, with a zero byte at the end of every 16.
                n = int(fault["zeros"])
                self.reply(200, "".join("\0" if i % 16 == 15 else chr(97 + i % 26) for i in range(n)),
                           delay_ms=delay)
                return
            if "rows" in fault and kind in ("top", "near"):
                body = board.made_up_rows(kind, int(fault["rows"]))
            elif "error" in fault:
                rtype = {"login": TYPE_LOGIN, "submit": TYPE_SUBMIT, "top": TYPE_TOP, "near": TYPE_NEAR,
                         "set": TYPE_SET, "status": TYPE_STATUS}[kind]
                more = [fault["field6"]] if "field6" in fault else []
                body = board.error(rtype, int(fault["error"]), "fault", *more)
            else:
                _, _, body = board.handle(text)
            if "tag" in fault:
                body = fault["tag"] + body[len(board.p.tag):]
            cut = int(fault["cut"]) if "cut" in fault else None
            self.reply(200, body, cut=cut, delay_ms=delay)

    return Handler


SEED_NAMES = ["ASH", "BRAM", "CORA", "DELL", "EDDA", "FINN", "GWEN", "HOLT", "IVO", "JUNO", "KIT", "LARK", "MOSS",
              "NELL", "OSK", "PIP", "QUIN", "ROWAN", "SKYE", "TAM", "UNA", "VALE", "WREN", "YARA", "ZED"]


def seed(store, game, count):
    """count made-up players (up to 250) with scores on board 0 and their title's board."""
    for i in range(min(count, 250)):
        name = SEED_NAMES[i % len(SEED_NAMES)] + ("" if i < len(SEED_NAMES) else str(i // len(SEED_NAMES)))
        pid = "%020d0" % i
        title = i % 7
        score = 9000 - 317 * i
        store.bind(game, pid, name[:7], None)
        store.record(game, 0, pid, score, title)
        store.record(game, title + 1, pid, score, 0)
    store.db.commit()


def dump(store):
    for game, board, name, score, extra in store.db.execute(
            "SELECT s.game, s.board, p.name, s.score, s.extra FROM scores s JOIN players p "
            "ON p.game=s.game AND p.id=s.id ORDER BY s.game, s.board, s.score DESC"):
        print("%s board %d %s %d %d" % (game, board, name, score, extra))
    for game, pid, name in store.db.execute("SELECT game, id, name FROM players ORDER BY game, name"):
        print("%s player %s %s" % (game, name, pid))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=8765)
    ap.add_argument("--db", default="leaderboard.sqlite", help="the SQLite database (made when missing)")
    ap.add_argument("--pool", default=DEFAULT_POOL, help="data/strings/pool.json: the protocol's keys")
    ap.add_argument("--game", action="append", default=[], help="a game code served (default: any)")
    ap.add_argument("--fault", action="append", default=[], help="a fault, as key=value&key=value")
    ap.add_argument("--stdin-stop", action="store_true", help="end when standard input closes")
    ap.add_argument("--tls-cert")
    ap.add_argument("--tls-key")
    ap.add_argument("--dump", action="store_true", help="print the boards and players, then exit")
    ap.add_argument("--seed", type=int, default=0, help="add this many made-up players to every --game")
    args = ap.parse_args()

    store = Store(args.db)
    if args.dump:
        dump(store)
        return
    for game in args.game if args.seed else []:
        with store.lock:
            seed(store, game, args.seed)
    board = Leaderboard(Protocol(args.pool), store, set(args.game))
    for text in args.fault:
        board.faults.append(dict(urllib.parse.parse_qsl(text, keep_blank_values=True)))
    server = ThreadingHTTPServer((args.host, args.port), make_handler(board))
    server.daemon_threads = True
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("port %d" % server.server_address[1], flush=True)
    if args.stdin_stop:
        def watch():
            sys.stdin.read()
            server.shutdown()
        threading.Thread(target=watch, daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
