#!/usr/bin/env python3
"""quintet-board in headless Chromium, driven with Selenium as a person would use it.

Starts the board on a free port with the built engine; plays a 15x15 game as Black
against the engine at 300 ms a move (the centre first, then a fixed plan with a fallback
to any empty point near the centre) until a five or 20 stones; checks a click on a stone
is refused in words; undoes once; checks the SGF record against the board; watches an
engine-against-engine game to its end with the engine panel filled; saves screenshots
(1280x800 and 800x600, a game in progress, a finished one, a 30x30 board) into the build
folder; and checks that a page that goes away ends its game and engines at once. Exits 77
(skipped) when Chromium, its driver or Selenium is missing.

usage: board_browser_test.py QUINTET_BOARD PBRAIN_QUINTET CHROMIUM CHROMEDRIVER BUILD_DIR
"""
import os
import re
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

from board_processes import children

SKIP = 77


def skip(text):
    print("board_browser skipped: " + text, flush=True)
    sys.exit(SKIP)


def fail(text):
    print("FAIL: " + text, flush=True)
    sys.exit(1)


board_exe, engine_exe, chromium, chromedriver, build_dir = sys.argv[1:6]
missing = [pkg for path, pkg in ((chromium, "chromium"), (chromedriver, "chromium-driver"))
           if not (os.path.isfile(path) and os.access(path, os.X_OK))]
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select
except ImportError:
    missing.append("python3-selenium")
if missing:
    skip("install the Debian packages " + " ".join(missing) + " (for " + sys.executable + ")")

started = time.time()
shots = []


def wait_until(what, seconds, why):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = what()
        if value:
            return value
        time.sleep(0.05)
    fail("timed out: " + why)


def start_board():
    proc = subprocess.Popen([board_exe, "--port", "0", "--engine", engine_exe], stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline()
    while line and "open http" not in line:
        line = proc.stdout.readline()
    m = re.search(r"open (http://127\.0\.0\.1:\d+/)", line)
    if not m:
        proc.kill()
        fail("quintet-board did not print its address")
    return proc, m.group(1)


def stones(d):
    """The stones shown, in move order."""
    found = d.execute_script(
        "return [...document.querySelectorAll('#stones circle.stone')]"
        ".map(c => [Number(c.dataset.n), Number(c.dataset.x), Number(c.dataset.y)]);")
    return [(x, y) for _, x, y in sorted(found)]


def game_status(url, gid):
    try:
        with urllib.request.urlopen(f"{url}api/games/{gid}", timeout=10) as r:
            return r.status
    except urllib.error.HTTPError as e:
        return e.code


def state(d):
    return d.execute_script("return game;")


def set_viewport(d, w, h):
    d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                      {"width": w, "height": h, "deviceScaleFactor": 1, "mobile": False})


def shot(d, name):
    path = os.path.join(build_dir, name)
    d.save_screenshot(path)
    shots.append(path)


def choose(d, side, value, ms):
    Select(d.find_element(By.ID, side + "-kind")).select_by_value(value)
    field = d.find_element(By.ID, side + "-ms")
    field.clear()
    field.send_keys(str(ms))


def new_game(d, size, black, white, ms=300):
    field = d.find_element(By.ID, "size")
    if size in (15, 20):
        d.find_element(By.ID, f"size{size}").click()
    else:
        field.clear()
        field.send_keys(str(size))
    choose(d, "black", black, ms)
    choose(d, "white", white, ms)
    old = d.execute_script("return gameId;")
    d.find_element(By.ID, "new-game").click()
    wait_until(lambda: d.execute_script("return gameId;") not in (None, old), 10, "a new game")
    if int(d.find_element(By.ID, "board").get_attribute("data-stones") or 0) != 0:
        fail("a new game does not start empty")


def click_point(d, x, y):
    d.find_element(By.CSS_SELECTOR, f'#hits rect[data-x="{x}"][data-y="{y}"]').click()


def person_to_move(d):
    g = state(d)
    return g is not None and not g["thinking"] and (g["over"] or len(g["moves"]) % 2 == 0)


def play_person_game(d):
    centre = 7
    click_point(d, centre, centre)
    wait_until(lambda: len(stones(d)) == 2, 20, "the engine's stone after the centre")
    plan = [(8, 8), (6, 8), (8, 6), (9, 9), (6, 6), (5, 7), (9, 7), (7, 9), (7, 5), (10, 10), (4, 4)]
    near = sorted(((x, y) for x in range(15) for y in range(15)),
                  key=lambda p: (abs(p[0] - centre) + abs(p[1] - centre), p))
    while True:
        wait_until(lambda: person_to_move(d), 20, "the person's turn")
        g = state(d)
        if g["over"] or len(g["moves"]) >= 20:
            return g
        taken = set(stones(d))
        point = next((p for p in plan + near if p not in taken), None)
        before = len(taken)
        click_point(d, *point)
        wait_until(lambda: len(stones(d)) >= before + 1 and person_to_move(d), 20, f"the reply to {point}")
        if len(stones(d)) == 6:
            shot(d, "board-1280-playing.png")


def check_sgf(d):
    text = d.execute_async_script(
        "const done = arguments[0]; fetch(document.getElementById('sgf-link').href)"
        ".then(r => r.text()).then(done, e => done('error ' + e));")
    letter = lambda c: ord(c) - ord("a") if c.islower() else 26 + ord(c) - ord("A")
    moves = [(letter(a), letter(b)) for a, b in re.findall(r";[BW]\[(.)(.)\]", text)]
    if moves != stones(d) or "SZ[15]" not in text:
        fail(f"the SGF record {text[:300]!r} differs from the board {stones(d)}")


def main():
    proc, url = start_board()
    profile = tempfile.mkdtemp(prefix="quintet-board-chromium-")
    options = Options()
    options.binary_location = chromium
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
              "--window-size=1280,800", f"--user-data-dir={profile}", "--no-first-run"):
        options.add_argument(a)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    d = webdriver.Chrome(service=Service(chromedriver), options=options)
    try:
        set_viewport(d, 1280, 800)
        d.get(url)
        wait_until(lambda: d.execute_script("return engines.length > 0 && gameId !== null;"), 15, "the page to start")

        # Person (Black) against the engine at 300 ms a move.
        new_game(d, 15, "person", "0")
        g = play_person_game(d)
        count = len(stones(d))
        print(f"person game: {count} stones, {g['result'] or 'going on'}", flush=True)
        if not d.find_element(By.CSS_SELECTOR, "#info-white table tbody tr"):
            fail("the engine panel is empty after the engine's moves")

        # A click on a stone is refused in words.
        x, y = stones(d)[0]
        if not g["over"]:
            click_point(d, x, y)
            wait_until(lambda: d.find_element(By.ID, "error").is_displayed(), 5, "the error for an occupied point")
            if "taken" not in d.find_element(By.ID, "error").text:
                fail("the error for an occupied point says: " + d.find_element(By.ID, "error").text)

        # Undo: the person's last move and the engine's reply (only the person's move when it made the five).
        expect = count - 2 if count % 2 == 0 else count - 1
        d.find_element(By.ID, "undo").click()
        wait_until(lambda: len(stones(d)) == expect, 10, f"{expect} stones after undo")
        if d.find_element(By.ID, "banner").is_displayed():
            fail("the result is still shown after undo")
        print(f"undo: {count} -> {expect} stones", flush=True)
        check_sgf(d)

        # Stepping back shows fewer stones; the last move button comes back.
        d.find_element(By.ID, "first").click()
        if stones(d) or "move 0 of" not in d.find_element(By.ID, "step-text").text:
            fail("stepping to the first move still shows stones")
        d.find_element(By.ID, "last").click()
        if len(stones(d)) != expect:
            fail("stepping to the last move does not show the game")

        # Engine against engine, to its end, with both engines' lines in the panel.
        new_game(d, 15, "0", "0")
        wait_until(lambda: d.find_element(By.ID, "banner").is_displayed(), 120, "the end of the engines' game")
        g = state(d)
        for side in ("black", "white"):
            if not d.find_elements(By.CSS_SELECTOR, f"#info-{side} table tbody tr"):
                fail(f"the {side} engine's panel is empty")
        if g["reason"] == "five" and not d.find_elements(By.CSS_SELECTOR, "#stones line.five"):
            fail("the winning five is not drawn")
        print(f"engine game: {len(g['moves'])} stones, {g['result']}", flush=True)
        shot(d, "board-1280-finished.png")
        d.find_element(By.ID, "numbers").click()
        shot(d, "board-1280-finished-numbers.png")
        d.find_element(By.ID, "numbers").click()

        # A small window: a game in progress, then the finished engine game.
        set_viewport(d, 800, 600)
        shot(d, "board-800-finished.png")
        new_game(d, 15, "person", "0", 1000)
        click_point(d, 7, 7)
        wait_until(lambda: len(stones(d)) == 2 and person_to_move(d), 20, "the engine's reply")
        click_point(d, 8, 6)
        wait_until(lambda: len(stones(d)) == 4 and person_to_move(d), 20, "the engine's reply")
        shot(d, "board-800-playing.png")

        # The largest board, person against person, with move numbers.
        set_viewport(d, 1280, 800)
        new_game(d, 30, "person", "person")
        for i, (x, y) in enumerate([(14, 14), (15, 15), (15, 14), (29, 0), (0, 29), (13, 14)]):
            click_point(d, x, y)
            wait_until(lambda: len(stones(d)) == i + 1, 10, f"stone {i + 1} on the 30x30 board")
        d.find_element(By.ID, "numbers").click()
        shot(d, "board-1280-size30.png")
        set_viewport(d, 800, 600)
        shot(d, "board-800-size30.png")

        # A page that goes away ends its game at once (the pagehide beacon), engines and all.
        new_game(d, 15, "0", "0", 1000)
        gid = d.execute_script("return gameId;")
        wait_until(lambda: len(children(proc.pid)) == 2, 10, "two engines for the engines' game")
        d.get("about:blank")
        wait_until(lambda: game_status(url, gid) == 404, 5, "the game to end when its page went away")
        wait_until(lambda: not children(proc.pid), 5, "no engine left after the page went away")

        severe = [e for e in d.get_log("browser") if e["level"] == "SEVERE" and "409" not in e["message"]]
        if severe:
            fail(f"the browser logged errors: {severe}")
    finally:
        d.quit()
        proc.terminate()
        proc.wait(timeout=10)
    print(f"board_browser: passed in {time.time() - started:.1f} s; screenshots: {' '.join(shots)}")


main()
