#!/usr/bin/env python3
"""The board as players use it, in headless Chromium: on the served board (quintet-board) or on
quintet.html opened from the disk, the same page either way.

Coordinates: letters and numbers on the edges and in the move list by default, x,y by choice.
Variations: a move played while stepped back starts one and keeps the old line; the move list shows
both, a click shows the old line and the step keys follow it; undo and redo within a line; the record
holds every line (the page writes the server's record), and read back it gives the same tree. An
engine that thinks: Move now plays its best move so far, Undo takes the turn back, and the engine
starts again on the game. Resign. A clock that runs out. The form's mistakes said in its words. A long
game on a phone: the move list keeps the move shown in sight as the game is stepped through; a 30x30
board's coordinates do not run together there; no sideways scroll at 800x600 with the record box
open. The game kept in the page when its server no longer has it (the server restarted, or the
page's games are gone): shown, downloadable and started again from its record. Screenshots at
1280x800, 800x600 and 390x844, light and dark, with a long game, a variation and letters and numbers.
Exits 77 (skipped) when Chromium, its driver or Selenium is missing.

usage: board_play_browser_test.py board QUINTET_BOARD PBRAIN_QUINTET CHROMIUM CHROMEDRIVER BUILD_DIR
       board_play_browser_test.py web QUINTET_HTML CHROMIUM CHROMEDRIVER BUILD_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from board_page import (STEP_S, browser_errors, click_point, fail, message, need_browser, new_driver,  # noqa: E402
                        press_new_game, save_shot, set_viewport, state, stones, wait_shown)
from board_page import load_record as load_shown_record  # noqa: E402
from sgf_tree import lines, main_line  # noqa: E402

mode = sys.argv[1]
if mode == "board":
    board_exe, engine_exe, chromium, chromedriver, build_dir = sys.argv[2:7]
    from board_processes import start_board
else:
    page, chromium, chromedriver, build_dir = sys.argv[2:6]
need_browser(f"board_play_browser ({mode})", chromium, chromedriver)
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

started = time.time()
shots = []
PREFIX = "board-play" if mode == "board" else "web-play"


def seen(d):
    """What the page shows, for a wait that timed out."""
    return d.execute_script(
        "const g = game; return JSON.stringify({moves: g && g.moves.length, variations: g && g.variations.length,"
        " thinking: g && g.thinking, over: g && g.over, result: g && g.result, ended,"
        " shown: view && view.at, status: document.getElementById('status').textContent,"
        " error: document.getElementById('error').hidden ? '' : document.getElementById('error').textContent});")


def wait_for(d, what, seconds, why):
    """Waits for the page's state; on a timeout says what it waited for and what it saw last."""
    return wait_shown(d, what, seconds, why, seen)


def text(d, css):
    return d.find_element(By.CSS_SELECTOR, css).text


def status(d):
    return text(d, "#status")


def points(g):
    return [(m["x"], m["y"]) for m in g["moves"]]


def set_clock(d, minutes):
    field = d.find_element(By.ID, "clock")
    field.clear()
    field.send_keys(str(minutes))


def new_game(d, black, white, ms=1000, size=15):
    field = d.find_element(By.ID, "size")
    field.clear()
    field.send_keys(str(size))
    press_new_game(d, black, white, ms)
    wait_for(d, lambda: state(d) and not state(d)["moves"], STEP_S, "the new game")


def play(d, moves):
    """Clicks the points in turn, each once the page shows the one before."""
    for x, y in moves:
        before = len(stones(d))
        click_point(d, x, y)
        if d.execute_script("return coarsePointer;"):
            click_point(d, x, y)
        wait_for(d, lambda: len(stones(d)) == before + 1 and not d.execute_script("return busy;"), STEP_S,
                 f"the stone at {x},{y}")


def record(d):
    """The game's record as the page writes it; on the served board, the same as the server's."""
    text = d.execute_script("return recordText();")
    if mode == "board":
        served = d.execute_async_script(
            "const done = arguments[0]; fetch(`/api/games/${gameId}/sgf`).then(r => r.text()).then(done);")
        if served != text:
            fail(f"the page writes another record than the server:\n  page:   {text!r}\n  server: {served!r}")
    return text


def load_record(d, sgf):
    load_shown_record(d, sgf, seen)


def coordinates(d):
    """Letters and numbers on the edges and in the move list, x,y by choice, in the panel's texts too."""
    new_game(d, "person", "person")
    # Each label twice, on both edges.
    labels = lambda kind: [e.text for e in d.find_elements(By.CSS_SELECTOR, f"#board text.coord.{kind}")][0::2]
    if labels("across") != list("ABCDEFGHIJKLMNO") or labels("side") != [str(15 - i) for i in range(15)]:
        fail(f"the edges read {labels('across')} across and {labels('side')} down")
    play(d, [(7, 7), (8, 6)])
    if [e.text.split()[-1] for e in d.find_elements(By.CSS_SELECTOR, "#move-list button.move")] != ["h8", "i9"]:
        fail(f"the move list reads {text(d, '#move-list')!r}")
    click_point(d, 7, 7)
    wait_for(d, lambda: "h8 is taken" in message(d), STEP_S, "the taken point named h8")
    Select(d.find_element(By.ID, "coords")).select_by_value("xy")
    if labels("across") != [str(i) for i in range(15)] or labels("side") != [str(i) for i in range(15)]:
        fail(f"with x,y the edges read {labels('across')} and {labels('side')}")
    if "8,6" not in text(d, "#move-list"):
        fail(f"with x,y the move list reads {text(d, '#move-list')!r}")
    Select(d.find_element(By.ID, "coords")).select_by_value("letters")
    print("coordinates: A-O across and 15-1 up, h8 in the move list; 0-14 and 7,7 by choice", flush=True)


def variations(d):
    """A variation made, shown, stepped through, undone and redone, written and read back."""
    new_game(d, "person", "person")
    game_line = [(7, 7), (8, 8), (7, 8), (8, 7), (7, 6), (8, 6), (6, 9), (9, 5)]
    play(d, game_line)
    d.find_element(By.CSS_SELECTOR, '#move-list button[data-n="4"]').click()
    if len(stones(d)) != 4 or "Move 4 of the game's 8" not in status(d):
        fail(f"move 4 of the move list shows {len(stones(d))} stones: {status(d)!r}")
    play(d, [(3, 3)])
    g = state(d)
    if points(g) != game_line[:4] + [(3, 3)] or len(g["variations"]) != 4:
        fail(f"a move at move 4 made the game {points(g)} with {len(g['variations'])} moves off it")
    kept = d.find_elements(By.CSS_SELECTOR, "#move-list button.move.variation")
    if len(kept) != 4 or not d.find_elements(By.CSS_SELECTOR, "#move-list li.paren"):
        fail(f"the move list shows the old line as {text(d, '#move-list')!r}")

    # The old line, shown from the move list and stepped along with the keys.
    kept[-1].click()
    if stones(d) != game_line or "variation" not in status(d):
        fail(f"the old line's last move shows {stones(d)}: {status(d)!r}")
    d.find_element(By.ID, "status").click()
    for key, count in ((Keys.ARROW_LEFT, 7), (Keys.HOME, 0), (Keys.ARROW_RIGHT, 1), (Keys.END, 8)):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(d).send_keys(key).perform()
        if stones(d) != game_line[:count]:
            fail(f"a step key on the old line shows {stones(d)}, not its first {count} moves")

    # Played on from there, the old line is the game again; undo and redo along it.
    play(d, [(10, 10)])
    g = state(d)
    if points(g) != game_line + [(10, 10)] or len(g["variations"]) != 1:
        fail(f"playing on the old line made the game {points(g)} with {g['variations']} off it")
    for button, count in (("undo", 8), ("undo", 7), ("redo", 8), ("redo", 9)):
        d.find_element(By.ID, button).click()
        wait_for(d, lambda: len(state(d)["moves"]) == count and not d.execute_script("return busy;"), STEP_S,
                 f"{count} moves after {button}")
    if points(state(d)) != game_line + [(10, 10)] or d.find_element(By.ID, "redo").is_enabled():
        fail(f"undo and redo left the game at {points(state(d))}")

    # The record holds both lines, and read back it is the same tree.
    sgf = record(d)
    if main_line(sgf) != game_line + [(10, 10)] or game_line[:4] + [(3, 3)] not in lines(sgf):
        fail(f"the record {sgf!r} lost a line")
    load_record(d, sgf)
    again = record(d)
    if sorted(lines(again)) != sorted(lines(sgf)) or main_line(again) != main_line(sgf):
        fail(f"the record read back is another game:\n  written: {sgf!r}\n  read:    {again!r}")
    if state(d)["variations"][0]["by"] != "record":
        fail(f"a variation read from the record is {state(d)['variations'][0]}")
    print("variations: made at move 4, shown and stepped, played on, undone and redone, written and read back",
          flush=True)
    return sgf


def best_line(d, side):
    g = state(d)
    log = g["info"][side]
    return None if log["previous"] or not log["lines"] else log["lines"][-1]


def free_point(g):
    taken = set(points(g))
    return next(p for p in sorted(((x, y) for x in range(15) for y in range(15)),
                                  key=lambda p: (abs(p[0] - 7) + abs(p[1] - 7), p)) if p not in taken)


def while_thinking(d, button, attempts=10):
    """Plays the person's next move and presses `button` once the engine shows a best move for its reply,
    until a press reaches the engine still thinking: an engine that answers first (its search can end
    early) makes the page say that the game changed meanwhile, and the next move tries again (in a new
    game once the engine has won). Returns the game as it was before the press."""
    for _ in range(attempts):
        if state(d)["over"]:
            new_game(d, "person", "0", 20000)  # the engine won before it was caught thinking
        n = len(state(d)["moves"])
        play(d, [free_point(state(d))])
        # The press, in the page, the moment it shows the engine thinking with a best move: the page's
        # own view decides, as a person's eyes would.
        caught = wait_for(d, lambda: d.execute_script(
            "const log = game.info[1];"
            "if (game.thinking && !busy && !log.previous && log.lines.length) {"
            "  const before = JSON.parse(JSON.stringify(game));"
            "  document.getElementById(arguments[0]).click(); return before; }"
            "return game.moves.length === arguments[1] + 2 ? 'answered' : null;", button, n), 60,
            "the engine thinking with a best move, or its reply")
        if caught == "answered":
            continue
        before = caught
        wait_for(d, lambda: not d.execute_script("return busy;") and not state(d)["thinking"], STEP_S,
                 f"the engine no longer thinking after {button}")
        if "changed meanwhile" not in message(d):
            return before
        wait_for(d, lambda: len(state(d)["moves"]) == n + 2, STEP_S, "the engine's reply that came first")
    fail(f"in {attempts} moves the engine never thought long enough for {button} to reach it")


def engine_thinking(d):
    """Move now plays the thinking engine's best move so far; Undo takes its turn back; it starts again."""
    new_game(d, "person", "0", 20000)
    before = while_thinking(d, "move-now")
    n = len(before["moves"])
    best = text(d, "#info-white tbody tr td:nth-child(3)")
    if not re.fullmatch(r"[a-o]\d{1,2}", best):
        fail(f"the engine panel names its best move {best!r}")
    g = state(d)
    played = g["moves"][n]
    if len(g["moves"]) != n + 1 or f"{played['x']},{played['y']}" != g["info"][1]["lines"][-1]["best"] or \
            played["by"] != "engine" or played["ms"] >= 20000:
        fail(f"Move now played {played}, not the best move so far of the engine's last line "
             f"{g['info'][1]['lines'][-1]}")

    before = while_thinking(d, "undo")
    if points(state(d)) != points(before)[:-1]:
        fail(f"undo while the engine thought left {points(state(d))}, not {points(before)[:-1]}")
    # The engine, ended by the undo, starts again on the game.
    n = len(state(d)["moves"])
    play(d, [free_point(state(d))])
    wait_for(d, lambda: len(state(d)["moves"]) == n + 2 or best_line(d, 1), 60, "the engine started again")
    if len(state(d)["moves"]) < n + 2:
        d.find_element(By.ID, "move-now").click()
    wait_for(d, lambda: len(state(d)["moves"]) == n + 2 and not state(d)["thinking"], STEP_S, "the engine's reply")
    print(f"engine thinking: Move now played its best move so far {played['x']},{played['y']} after "
          f"{played['ms']} ms of its 20000, undo took its turn back, and it started again", flush=True)


def resign(d):
    d.find_element(By.ID, "resign").click()
    wait_for(d, lambda: state(d)["over"], STEP_S, "the resignation")
    if state(d)["reason"] != "resign" or text(d, "#banner") != "White wins: Black resigns":
        fail(f"after Resign the banner says {text(d, '#banner')!r}")
    if "RE[W+R]" not in record(d) or d.find_element(By.ID, "resign").is_enabled():
        fail("the record does not say White won by resignation, or Resign is still there")
    print("resign: White wins: Black resigns", flush=True)


def clock_runs_out(d):
    """A clock of 6 s a side, counted down on the page, runs out for Black."""
    set_clock(d, 0.1)
    new_game(d, "person", "person")
    set_clock(d, 0)
    shown = lambda: text(d, "#time-black")
    # Any reading between the start and the end shows it counting down (a loaded machine may look late).
    wait_for(d, lambda: re.fullmatch(r"0:0[0-5]\.\d", shown()) and shown() != "0:00.0", STEP_S,
             "Black's clock counting down from 0:06")
    wait_for(d, lambda: state(d)["over"], STEP_S, "Black's time to run out")
    if state(d)["reason"] != "time" or text(d, "#banner") != "White wins: Black ran out of time":
        fail(f"when the clock ran out the banner says {text(d, '#banner')!r}")
    if shown() != "0:00.0" or "TM[6]" not in record(d) or "RE[W+T]" not in record(d):
        fail(f"Black's clock shows {shown()!r} at the end; the record: {record(d)!r}")
    click_point(d, 7, 7)
    wait_for(d, lambda: "over" in message(d), STEP_S, "the refusal of a move after the time ran out")
    print("clock: 6 s a side counted down, and Black lost on time", flush=True)


def form_words(d):
    """What is wrong in the form is said in its own words, and no game starts."""
    gid = d.execute_script("return gameId;")
    cases = (("size", "31", "board size", "6 to 30"), ("white-ms", "50", "White's time a move", "100 to 60000"),
             ("clock", "700", "clock", "600"))
    Select(d.find_element(By.ID, "white-kind")).select_by_value("0")
    for field, value, words, limits in cases:
        box = d.find_element(By.ID, field)
        old = box.get_attribute("value")
        box.clear()
        box.send_keys(value)
        d.find_element(By.ID, "new-game").click()
        wait_for(d, lambda: words in message(d) and limits in message(d), STEP_S, f"the words for {field} {value}")
        if 'field "' in message(d) or d.execute_script("return gameId;") != gid:
            fail(f"for {field} {value} the page says {message(d)!r}")
        box.clear()
        box.send_keys(old)
    print("form: its mistakes in its own words", flush=True)


def long_game(n):
    """A legal record of n moves near the centre without a five."""
    order = sorted(((x, y) for x in range(15) for y in range(15)), key=lambda p: (max(abs(p[0] - 7), abs(p[1] - 7)),
                                                                                   (p[0] * 7 + p[1] * 3) % 11, p))
    colour = {}
    moves = []

    def five(p, c):
        for dx, dy in ((1, 0), (0, 1), (1, 1), (1, -1)):
            run = 1
            for s in (1, -1):
                x, y = p[0] + s * dx, p[1] + s * dy
                while colour.get((x, y)) == c:
                    run, x, y = run + 1, x + s * dx, y + s * dy
            if run >= 5:
                return True
        return False

    for p in order:
        if len(moves) == n:
            break
        c = len(moves) % 2
        if not five(p, c):
            colour[p] = c
            moves.append(p)
    letter = lambda v: chr(ord("a") + v)
    body = "".join(f";{'BW'[i % 2]}[{letter(x)}{letter(y)}]" for i, (x, y) in enumerate(moves))
    return "(;FF[4]GM[4]SZ[15]PB[alpha]PW[beta]" + body + ")", moves


def in_sight(d):
    """Whether the move shown is inside the move list's box."""
    return d.execute_script(
        "const l = document.getElementById('move-list').getBoundingClientRect();"
        "const c = document.querySelector('#move-list .current');"
        "if (!c) return false; const b = c.getBoundingClientRect();"
        "return b.top >= l.top - 1 && b.bottom <= l.bottom + 1;")


def phone_long_game(d):
    """On a phone: a long game from a record, the move list keeping the move shown in sight as it is
    stepped through; a variation near its end; the players the record names shown beside ours."""
    set_viewport(d, 390, 844, phone=True)
    d.refresh()  # the page reads the kind of pointer when it loads
    wait_for(d, lambda: d.execute_script("return typeof game !== 'undefined' && game !== null && !busy;"), STEP_S,
             "the page after the reload")
    sgf, moves = long_game(90)
    load_record(d, sgf)
    wait_for(d, lambda: len(stones(d)) == 90, STEP_S, "the 90 moves of the record")
    if not in_sight(d) or d.execute_script("return document.getElementById('move-list').scrollTop;") <= 0:
        fail("the move list does not show the game's last move")
    for button, shown in (("first", 0), ("forward", 1), ("last", 90)):
        d.find_element(By.ID, button).click()
        if len(stones(d)) != shown or (shown and not in_sight(d)):
            fail(f"after {button}, {len(stones(d))} stones and the move shown out of the list's sight")
    d.find_element(By.CSS_SELECTOR, '#move-list button[data-n="45"]').click()
    if not in_sight(d):
        fail("move 45 clicked in the list is out of its sight")
    if "in the record: alpha" not in text(d, "#name-black"):
        fail(f"the record's player is not named: {text(d, '#name-black')!r}")
    d.find_element(By.ID, "last").click()
    for _ in range(4):
        d.find_element(By.ID, "back").click()
    taken = set(moves[:86])
    free = next(p for p in ((x, y) for y in range(15) for x in range(15)) if p not in taken and p not in moves)
    play(d, [free])
    wait_for(d, lambda: len(state(d)["moves"]) == 87 and len(state(d)["variations"]) == 4, STEP_S, "the variation")
    if not in_sight(d):
        fail("the variation's move is out of the move list's sight")
    print("phone: a 90-move game stepped through with the move shown in the list's sight, a variation at 86",
          flush=True)
    for scheme in ("light", "dark"):
        d.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
        for w, h in ((1280, 800), (800, 600), (390, 844)):
            if w in (1280, 390):  # the page reads the kind of pointer when it loads
                set_viewport(d, w, h, phone=w < 600)
                d.refresh()
                wait_for(d, lambda: d.execute_script("return typeof game !== 'undefined' && game !== null;")
                         and len(stones(d)) == 87, STEP_S, "the page with its game after the reload")
            set_viewport(d, w, h, phone=w < 600, touch=w < 600)
            shot(d, f"{PREFIX}-{w}{'-dark' if scheme == 'dark' else ''}.png")
        # On the phone the move list is below the board: the page scrolled to it.
        d.execute_script("document.getElementById('move-list').scrollIntoView({block: 'center'});")
        if not in_sight(d):
            fail("after the window changed size the move shown is out of the move list's sight")
        path = os.path.join(build_dir, f"{PREFIX}-390-moves{'-dark' if scheme == 'dark' else ''}.png")
        d.save_screenshot(path)
        shots.append(path)
    d.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})


def layout(d):
    """No sideways scroll at 800x600 with the record box open; a 30x30 board's coordinates apart on a phone."""
    set_viewport(d, 800, 600)
    d.find_element(By.CSS_SELECTOR, "#sgf-box summary").click()
    wide = d.execute_script("return [document.documentElement.scrollWidth, document.documentElement.clientWidth];")
    if wide[0] > wide[1]:
        fail(f"at 800x600 with the record box open the page is {wide[0]} px wide in a {wide[1]} px window")
    d.find_element(By.CSS_SELECTOR, "#sgf-box summary").click()
    set_viewport(d, 390, 844, phone=True, touch=False)
    new_game(d, "person", "person", size=30)
    for kind in ("across", "side"):
        boxes = d.execute_script(
            "return [...document.querySelectorAll(`#board text.coord.${arguments[0]}`)]"
            ".map(t => t.getBoundingClientRect()).filter(b => b.width > 0)"
            ".map(b => [b.left, b.top, b.right, b.bottom]);", kind)
        row = sorted(b for b in boxes if abs(b[1] - boxes[0][1]) < 1) if kind == "across" else \
            sorted((b for b in boxes if abs(b[0] - boxes[0][0]) < 1), key=lambda b: b[1])
        axis = 0 if kind == "across" else 1
        for a, b in zip(row, row[1:]):
            if b[axis] < a[axis + 2] + 2:
                fail(f"on a phone the 30x30 board's {kind} labels touch: {a} and {b}")
    set_viewport(d, 1280, 800)
    print("layout: no sideways scroll at 800x600; a 30x30 board's labels apart on a phone", flush=True)


def kept_game(d, restart):
    """The game kept in the page once its server has no more of it: shown, downloaded, started again."""
    set_viewport(d, 1280, 800)
    new_game(d, "person", "person")
    play(d, [(7, 7), (8, 8), (6, 6)])
    d.find_element(By.CSS_SELECTOR, '#move-list button[data-n="2"]').click()
    play(d, [(9, 9)])
    sgf = record(d)
    restart()
    wait_for(d, lambda: d.execute_script("return ended;") and "ended on the server" in status(d), STEP_S,
             "the page to show its copy of the game")
    if d.execute_script("return recordText();") != sgf or not d.find_element(By.ID, "restart").is_displayed():
        fail("the copy of the game is not the game, or it cannot be started again")
    d.find_element(By.ID, "restart").click()
    wait_for(d, lambda: d.execute_script("return gameId !== null && !ended;"), STEP_S, "the game started again")
    again = record(d)
    if main_line(again) != main_line(sgf) or sorted(lines(again)) != sorted(lines(sgf)):
        fail(f"the game started again from its copy is another:\n  before: {sgf!r}\n  again:  {again!r}")
    play(d, [(5, 5)])
    print("kept game: shown, written and started again with its variation after the game was gone", flush=True)


def shot(d, name):
    path = os.path.join(build_dir, name)
    save_shot(d, path)
    shots.append(path)


def main():
    profile = tempfile.mkdtemp(prefix="quintet-play-chromium-")
    proc = None
    if mode == "board":
        proc, base, _ = start_board(board_exe, engine_exe)
        url = base + "/"
        port = base.rsplit(":", 1)[1]
    else:
        url = "file://" + os.path.abspath(page)
    d = new_driver(chromium, chromedriver, profile)
    try:
        set_viewport(d, 1280, 800)
        d.get(url)
        wait_for(d, lambda: d.execute_script("return typeof gameId !== 'undefined' && gameId !== null;"), STEP_S,
                 "the page to start")
        coordinates(d)
        variations(d)
        engine_thinking(d)
        resign(d)
        clock_runs_out(d)
        form_words(d)
        layout(d)
        phone_long_game(d)

        def restart():
            nonlocal proc
            if mode == "board":
                proc.terminate()
                proc.wait(timeout=10)
                proc = subprocess.Popen([board_exe, "--port", port, "--engine", engine_exe], stdout=subprocess.PIPE,
                                        text=True)
                said = [proc.stdout.readline() for _ in range(3)]
                if not any("open" in line for line in said):
                    fail(f"quintet-board did not start again on port {port}: {said}")
            else:
                # The page's games are gone with the page (as when storage keeps nothing): only its copy is left.
                d.execute_script("addEventListener('pagehide', () => sessionStorage.removeItem('quintet-local-games'));")
                d.refresh()

        kept_game(d, restart)
        severe = browser_errors(d)
        if severe:
            fail(f"the browser logged errors: {severe}")
    finally:
        d.quit()
        shutil.rmtree(profile, ignore_errors=True)
        if proc:
            proc.terminate()
            proc.wait(timeout=10)
    print(f"board_play_browser ({mode}): passed in {time.time() - started:.1f} s; screenshots: {' '.join(shots)}")


main()
