#!/usr/bin/env python3
"""Games through quintet-board's HTTP API with the built engine, no browser.

Plays ten engine-against-engine games (five at a time) at 300 ms a move, checks each
record (alternating, legal, ending in a five, a full board, or a reply later than its time
and the board's tolerance, which a loaded machine can cause; SGF the same), and checks with
/proc that no engine process of the board is left once each game is over; then that none is
left after a game abandoned mid-way, and after a page stops polling (the board runs with a
short --grace-ms), not before the grace. Also: the server's memory after a few thousand
polls, its --help, and a refused --engine. Every wait is for an event, with a deadline that
a loaded machine does not reach.

usage: board_games_test.py QUINTET_BOARD PBRAIN_QUINTET
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

from board_processes import children, start_board
from five_rows import five_at

GRACE_MS = 2000
TURN_MS = 300
TOLERANCE_MS = 1000  # the board's: a reply later than its time and this ends the game
# How long something the board does by itself (an engine's start or end) may take on a loaded machine.
STEP_S = 60


def fail(text):
    print("FAIL: " + text, flush=True)
    sys.exit(1)


def call(base, method, path, body=None):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(base + path, data=data, method=method, headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(req, timeout=30) as r:
            return r.status, json.loads(r.read().decode() or "null")
    except urllib.error.HTTPError as e:
        return e.code, json.loads(e.read().decode() or "null")


def wait_until(what, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if what():
            return True
        time.sleep(0.05)
    return what()


def sgf_moves(text):
    letter = lambda c: ord(c) - ord("a") if c.islower() else 26 + ord(c) - ord("A")
    return [(letter(a), letter(b)) for a, b in re.findall(r";[BW]\[(.)(.)\]", text)]


def play_one(base, index, results, errors):
    size = 15
    status, state = call(base, "POST", "/api/games", {"size": size, "players": [
        {"kind": "engine", "engine": 0, "turn_ms": TURN_MS}, {"kind": "engine", "engine": 0, "turn_ms": TURN_MS}]})
    if status != 201:
        errors.append(f"game {index}: create answered {status} {state}")
        return
    gid, version = state["id"], state["version"]
    # However the engines play, each move comes within its time and the tolerance, or ends the game.
    limit_s = size * size * (TURN_MS + TOLERANCE_MS) / 1000 + STEP_S
    deadline = time.monotonic() + limit_s
    while not state["over"] and time.monotonic() < deadline:
        time.sleep(0.2)
        status, polled = call(base, "GET", f"/api/games/{gid}?since={version}")
        if status != 200:
            errors.append(f"game {index}: poll answered {status} {polled}")
            return
        if not polled.get("unchanged"):
            state, version = polled, polled["version"]
    if not state["over"]:
        errors.append(f"game {index}: not over after {limit_s:.0f} s, at {len(state['moves'])} moves")
        return
    stones = [(m["x"], m["y"]) for m in state["moves"]]
    if len(set(stones)) != len(stones) or not all(0 <= x < size and 0 <= y < size for x, y in stones):
        errors.append(f"game {index}: a stone off the board or on another")
    if state["reason"] == "five":
        if not five_at(stones) or state["winner"] != (len(stones) - 1) % 2 or len(state["five"]) < 5:
            errors.append(f"game {index}: a five that is not one: {state['result']}")
    elif state["reason"] == "late":
        # The engine to move was too slow (a busy machine): the other side wins, with no five.
        if state["winner"] != (len(stones) + 1) % 2 or state["five"] or "did not reply within" not in state["result"]:
            errors.append(f"game {index}: a loss on time that is not one: {state['result']}")
    elif state["reason"] != "full" or len(stones) != size * size:
        errors.append(f"game {index}: ended by {state['reason']}: {state['result']}")
    if any(m["by"] != "engine" for m in state["moves"]) or not state["info"][0]["lines"]:
        errors.append(f"game {index}: moves not by the engines, or no engine lines")
    _, _ = call(base, "GET", f"/api/games/{gid}")
    req = urllib.request.Request(base + f"/api/games/{gid}/sgf")
    with urllib.request.urlopen(req, timeout=30) as r:
        sgf = r.read().decode()
    result = {0: "RE[B+]", 1: "RE[W+]", -1: "RE[0]"}[state["winner"]]  # a full board is a draw
    if sgf_moves(sgf) != stones or result not in sgf:
        errors.append(f"game {index}: the SGF record differs from the game: {sgf[:200]}")
    results.append((gid, len(stones), state["result"]))
    call(base, "POST", f"/api/games/{gid}/abandon", {})  # as the page does before its next game


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


def main():
    board, engine = sys.argv[1], sys.argv[2]
    out = subprocess.run([board, "--help"], capture_output=True, text=True, timeout=10)
    if out.returncode != 0 or not out.stdout.startswith("usage: quintet-board ") or "--engine" not in out.stdout:
        fail(f"--help: status {out.returncode}, {out.stdout!r}")
    with tempfile.NamedTemporaryFile() as plain:  # mode 0600: not executable
        out = subprocess.run([board, "--engine", plain.name], capture_output=True, text=True, timeout=10)
    if out.returncode == 0 or "not an executable" not in out.stderr:
        fail(f"--engine of a file that is not executable: status {out.returncode}, {out.stderr!r}")

    proc, base, _ = start_board(board, engine, "--grace-ms", str(GRACE_MS))
    try:
        # A port that is taken is refused, not shared with the board already on it.
        taken = base.rsplit(":", 1)[1]
        out = subprocess.run([board, "--port", taken, "--engine", engine], capture_output=True, text=True, timeout=20)
        if out.returncode == 0 or "cannot listen" not in out.stderr:
            fail(f"a second board on port {taken}: status {out.returncode}, {out.stderr!r}")

        started = time.time()
        results, errors = [], []
        for round_start in (0, 5):
            threads = [threading.Thread(target=play_one, args=(base, i, results, errors))
                       for i in range(round_start, round_start + 5)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            if not wait_until(lambda: not children(proc.pid), STEP_S):
                errors.append(f"engines left after games {round_start}..{round_start + 4}: {children(proc.pid)}")
        if errors:
            fail("; ".join(errors))
        print(f"ten games in {time.time() - started:.1f} s, no engine left:", flush=True)
        for gid, stones, result in results:
            print(f"  {gid}: {stones} stones, {result}")

        # Abandoned mid-way: its engines end.
        _, state = call(base, "POST", "/api/games", {"size": 15, "players": [
            {"kind": "engine", "engine": 0, "turn_ms": 1000}, {"kind": "engine", "engine": 0, "turn_ms": 1000}]})
        gid = state["id"]
        if not wait_until(lambda: len(call(base, "GET", f"/api/games/{gid}")[1]["moves"]) >= 3, 3 * STEP_S):
            fail(f"the game to abandon did not get three moves: {call(base, 'GET', f'/api/games/{gid}')[1]}")
        if len(children(proc.pid)) != 2:
            fail(f"two engines expected while the game runs, found {children(proc.pid)}")
        status, _ = call(base, "POST", f"/api/games/{gid}/abandon", {})
        if status != 200 or not wait_until(lambda: not children(proc.pid), STEP_S):
            fail(f"engines left after abandoning a game: {children(proc.pid)}")
        print("abandoned mid-way: no engine left")

        # A page that stops polling: after the grace period the game and its engines end, not
        # before. The engine opens and then waits for the person, so the game cannot end by
        # itself.
        _, state = call(base, "POST", "/api/games", {"size": 15, "players": [
            {"kind": "engine", "engine": 0, "turn_ms": 1000}, {"kind": "person"}]})
        gid = state["id"]
        heard = [0.0]  # before the page's last poll: the board heard from it after this

        def polled_with_engine():
            heard[0] = time.monotonic()
            call(base, "GET", f"/api/games/{gid}")
            return len(children(proc.pid)) == 1
        # The page polls until the engine is there, then falls silent.
        if not wait_until(polled_with_engine, STEP_S):
            fail(f"the silent page's game started no engine: the board runs {children(proc.pid)}")
        if not wait_until(lambda: not children(proc.pid), GRACE_MS / 1000 + STEP_S):
            fail(f"engines left after the page went silent: {children(proc.pid)}")
        waited = time.monotonic() - heard[0]
        if waited < GRACE_MS / 1000:
            fail(f"the game was ended {waited:.2f} s after the page was last heard from, before the grace period")
        if call(base, "GET", f"/api/games/{gid}")[0] != 404:
            fail("the silent page's game is still there")
        print(f"silent page: its game and engines ended {waited:.1f} s after it was last heard from")

        # Memory: thousands of polls of a game do not grow the server. Under AddressSanitizer freed
        # memory is held back in quarantine, so the resident size says nothing there.
        with open(board, "rb") as f:
            sanitized = b"__asan_init" in f.read()
        if sanitized:
            print("memory check left out: the board is built with AddressSanitizer")
            return finish(proc)
        _, state = call(base, "POST", "/api/games", {"size": 20, "players": [{"kind": "person"}, {"kind": "person"}]})
        gid = state["id"]
        for i in range(30):
            call(base, "POST", f"/api/games/{gid}/move", {"x": i % 20, "y": i // 20 * 2, "version": state["version"]})
            state = call(base, "GET", f"/api/games/{gid}")[1]
        for i in range(500):
            call(base, "GET", f"/api/games/{gid}")
        before = rss_kib(proc.pid)
        for i in range(4000):
            call(base, "GET", f"/api/games/{gid}" + ("?since=1" if i % 2 else ""))
        after = rss_kib(proc.pid)
        print(f"resident size after 500 polls {before} KiB, after 4000 more {after} KiB")
        if after - before > 2048:
            fail(f"the server grew by {after - before} KiB over 4000 polls")
        finish(proc)
    finally:
        if proc.poll() is None:
            proc.kill()


def finish(proc):
    proc.terminate()
    try:
        status = proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        fail("quintet-board did not stop on SIGTERM")
    if status != 0:
        fail(f"quintet-board exited with status {status} on SIGTERM")
    print("board_api_games: all checks passed")


if __name__ == "__main__":
    main()
