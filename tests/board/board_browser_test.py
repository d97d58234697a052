#!/usr/bin/env python3
"""quintet-board in headless Chromium, driven with Selenium as a person would use it.

Starts the board on a free port with the built engine; plays a 15x15 game as Black
against the engine (the centre first, then a fixed plan with a fallback to any empty
point near the centre) until a five or 20 stones, with the engine shown thinking from the
click on and its best move drawn as a ghost stone; checks a click on a stone is refused in
words; undoes once; checks the SGF record against the board; steps through the game with
the arrows, the move list and the keys (which leave a focused field alone); reloads and
finds the game again; has a refused new game and a refused SGF record leave the game
playable; watches an engine-against-engine game from a random opening to its end, with
Undo disabled, the engine panel filled and an error shown beside the result, not over it;
reviews a finished game loaded from its record (the score graph, the marked moves, a
forcing line as numbered stones); plays on a 30x30 board and on a phone-sized touch screen (a tap shows the stone, a second
plays it); saves screenshots (1280x800, 800x600 and 390x844, light and dark) into the
build folder; and checks that a page that goes away ends its game and engines after the
short grace a reload would need. Every wait is for a state of the page (or of the process
table), with a deadline that a loaded machine does not reach; a failed wait says what it
waited for and what the page showed last. Exits 77 (skipped) when Chromium, its driver or
Selenium is missing.

usage: board_browser_test.py QUINTET_BOARD PBRAIN_QUINTET CHROMIUM CHROMEDRIVER BUILD_DIR
"""
import os
import re
import shutil
import sys
import tempfile
import time
import urllib.error
import urllib.request

from board_processes import children, start_board

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from board_page import (STEP_S, browser_errors, choose, click_point, fail, need_browser, new_driver,  # noqa: E402
                        opening_stones, person_to_move, press_new_game, save_shot, seen_drawn, set_viewport, state,
                        stones, wait_page, wait_until, watch_for)
from sgf_tree import lines, main_line  # noqa: E402

board_exe, engine_exe, chromium, chromedriver, build_dir = sys.argv[1:6]
need_browser("board_browser", chromium, chromedriver)
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

started = time.time()
shots = []


LEAVE_GRACE_MS = 2000
# The board's tolerance: an engine that has not replied by its time a move and this is out of the game.
TOLERANCE_MS = 1000


def start():
    proc, base, _ = start_board(board_exe, engine_exe, "--leave-grace-ms", str(LEAVE_GRACE_MS))
    return proc, base + "/"


def game_status(url, gid):
    try:
        with urllib.request.urlopen(f"{url}api/games/{gid}", timeout=10) as r:
            return r.status
    except urllib.error.HTTPError as e:
        return e.code


def shot(d, name):
    path = os.path.join(build_dir, name)
    save_shot(d, path)
    shots.append(path)


def new_game(d, size, black, white, ms=300, opening="none"):
    field = d.find_element(By.ID, "size")
    if size in (15, 20):
        d.find_element(By.ID, f"size{size}").click()
    else:
        field.clear()
        field.send_keys(str(size))
    old = press_new_game(d, black, white, ms, opening)
    if opening == "none" and int(d.find_element(By.ID, "board").get_attribute("data-stones") or 0) != 0:
        fail("a new game does not start empty")
    if old and game_status(url_of(d), old) != 404:
        fail("the game replaced by a new one is still on the server")


def url_of(d):
    return d.execute_script("return location.origin + '/';")


def play_person_game(d):
    centre = 7
    click_point(d, centre, centre)
    wait_page(d, lambda: len(stones(d)) == 2, STEP_S, "the engine's stone after the centre")
    plan = [(8, 8), (6, 8), (8, 6), (9, 9), (6, 6), (5, 7), (9, 7), (7, 9), (7, 5), (10, 10), (4, 4)]
    near = sorted(((x, y) for x in range(15) for y in range(15)),
                  key=lambda p: (abs(p[0] - centre) + abs(p[1] - centre), p))
    while True:
        wait_page(d, lambda: person_to_move(d), STEP_S, "the person's turn")
        g = state(d)
        if g["over"] or len(g["moves"]) >= 20:
            return g
        taken = set(stones(d))
        point = next((p for p in plan + near if p not in taken), None)
        before = len(taken)
        if before == 4:
            # Thinking is shown from the click on, before the server has answered.
            status = d.execute_script(
                "document.querySelector(`#hits rect[data-x='${arguments[0]}'][data-y='${arguments[1]}']`)"
                ".dispatchEvent(new MouseEvent('click', {bubbles: true}));"
                "return document.getElementById('status').textContent;", *point)
            if "thinking" not in status:
                fail(f"right after the click the status says {status!r}")
        else:
            click_point(d, *point)
        wait_page(d, lambda: len(stones(d)) >= before + 1 and person_to_move(d), STEP_S, f"the reply to {point}")


def check_sgf(d, taken_back):
    """The server's record: the game on the board as its main line, the moves taken back kept after it;
    the page writes the same record from its copy of the game."""
    text = d.execute_async_script(
        "const done = arguments[0]; fetch(`/api/games/${gameId}/sgf`)"
        ".then(r => r.text()).then(done, e => done('error ' + e));")
    if main_line(text) != stones(d) or "SZ[15]" not in text:
        fail(f"the SGF record {text[:300]!r} differs from the board {stones(d)}")
    if taken_back not in lines(text):
        fail(f"the SGF record {text!r} lost the moves taken back: {taken_back}")
    page = d.execute_script("return recordText();")
    if page != text:
        fail(f"the page writes another record than the server:\n  page:   {page!r}\n  server: {text!r}")


def status_text(d):
    return d.find_element(By.ID, "status").text


def error_text(d):
    box = d.find_element(By.ID, "error")
    return box.text if box.is_displayed() else ""


def press(d, key):
    from selenium.webdriver.common.action_chains import ActionChains
    ActionChains(d).send_keys(key).perform()


def stepping(d, total):
    """The arrows, the move list and the keys along the line on show (`total` moves); a focused field
    keeps its keys."""
    from selenium.webdriver.common.keys import Keys
    d.find_element(By.ID, "first").click()
    if stones(d) or "move 0 of" not in d.find_element(By.ID, "step-text").text:
        fail("stepping to the first move still shows stones")
    d.find_element(By.CSS_SELECTOR, '#move-list button[data-n="3"]').click()
    if len(stones(d)) != 3 or "Move 3 of" not in status_text(d) or "White to move here" not in status_text(d):
        fail(f"the move list's third move shows {len(stones(d))} stones; the status says {status_text(d)!r}")
    if d.find_element(By.CSS_SELECTOR, "#move-list button.current").get_attribute("data-n") != "3":
        fail("the move list does not mark the move shown")
    field = d.find_element(By.ID, "move-now-ms")
    field.click()
    press(d, Keys.ARROW_LEFT)
    if len(stones(d)) != 3:
        fail("an arrow key in a focused field stepped through the game")
    d.find_element(By.ID, "status").click()
    press(d, Keys.ARROW_LEFT)
    if len(stones(d)) != 2 or "Black to move here" not in status_text(d):
        fail(f"the left arrow key shows {len(stones(d))} stones, the status {status_text(d)!r}")
    press(d, Keys.END)
    if len(stones(d)) != total:
        fail(f"the End key shows {len(stones(d))} stones, not the line's {total}")
    # Back to the game's last move, through the move list: the page follows the game again.
    head = len(state(d)["moves"])
    d.find_element(By.CSS_SELECTOR, f'#move-list button[data-n="{head}"]').click()
    if len(stones(d)) != head or " shown" in status_text(d):
        fail(f"the game's last move in the move list shows {len(stones(d))} stones: {status_text(d)!r}")


def reload_finds_its_game(d):
    gid, before = d.execute_script("return gameId;"), stones(d)
    d.refresh()
    wait_page(d, lambda: d.execute_script("return typeof gameId !== 'undefined' && gameId !== null && game !== null;"),
              STEP_S, "the page to come back")
    if d.execute_script("return gameId;") != gid or stones(d) != before:
        fail("a reload did not find the game again")
    print(f"reload: the game {gid} is back with its {len(before)} stones", flush=True)


def refusals_keep_the_game(d):
    """A refused new game or SGF record leaves the game on show as it was, and playable."""
    gid, before = d.execute_script("return gameId;"), stones(d)
    field = d.find_element(By.ID, "size")
    field.clear()
    field.send_keys("31")
    d.find_element(By.ID, "new-game").click()
    wait_page(d, lambda: "6 to 30" in error_text(d), STEP_S, "the refusal of a board of 31")
    d.find_element(By.ID, "size15").click()
    d.find_element(By.CSS_SELECTOR, "#sgf-box summary").click()
    d.find_element(By.ID, "sgf-text").send_keys("(;FF[4]SZ[15];B[hh];W[hh])")
    d.find_element(By.ID, "sgf-load").click()
    wait_page(d, lambda: "SGF" in error_text(d), STEP_S, "the refusal of a bad record")
    d.find_element(By.ID, "sgf-text").clear()
    d.find_element(By.CSS_SELECTOR, "#sgf-box summary").click()
    if d.execute_script("return gameId;") != gid or stones(d) != before:
        fail("a refused new game changed the game on show")
    taken = set(before)
    point = next(p for p in ((x, y) for y in range(15) for x in range(15)) if p not in taken)
    click_point(d, *point)
    wait_page(d, lambda: len(stones(d)) >= len(before) + 1, STEP_S, "a move after the refusals")
    print("refused new game and SGF record: the game stayed and took a move", flush=True)


EXAMPLE_GAME = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "review",
                            "example-game.sgf")


def reviewing(d):
    """A finished game loaded from its record, reviewed: the graph, the marks, a forcing line."""
    d.find_element(By.CSS_SELECTOR, "#sgf-box summary").click()
    with open(EXAMPLE_GAME) as f:
        d.execute_script("document.getElementById('sgf-text').value = arguments[0];", f.read())
    choose(d, "black", "person", 300)
    choose(d, "white", "person", 300)
    old = d.execute_script("return gameId;")
    d.find_element(By.ID, "sgf-load").click()
    wait_page(d, lambda: d.execute_script("return gameId;") != old and len(stones(d)) == 25, STEP_S,
              "the loaded record")
    d.find_element(By.CSS_SELECTOR, "#sgf-box summary").click()
    if not d.find_element(By.ID, "review-row").is_displayed():
        fail("the Review button is not on show")
    d.find_element(By.ID, "review").click()
    # A review of 25 moves: the engine's search of each position and the threat searches.
    wait_page(d, lambda: d.find_elements(By.CSS_SELECTOR, "#graph path.score"), 4 * STEP_S, "the review's score graph")
    flagged = [e.get_attribute("data-n") for e in d.find_elements(By.CSS_SELECTOR, "#graph circle.flag.mistake")]
    marked = [e.get_attribute("data-n") for e in d.find_elements(By.CSS_SELECTOR, "#move-list button.mistake")]
    if "6" not in flagged or flagged != marked:
        fail(f"the graph flags {flagged} and the move list marks {marked}; move 6 lets a win in")
    d.find_element(By.CSS_SELECTOR, '#move-list button[data-n="6"]').click()
    line = d.find_elements(By.CSS_SELECTOR, "#overlay .ghost.line")
    note = d.find_element(By.ID, "review-note").text
    if len(stones(d)) != 6 or not line or "lets in a forced win" not in note:
        fail(f"at move 6: {len(stones(d))} stones, {len(line)} line stones, the note {note!r}")
    for w, h, phone, name in ((1280, 800, False, "board-1280-review.png"), (390, 844, True, "board-390-review.png"),
                              (800, 600, False, "board-800-review.png")):
        set_viewport(d, w, h, phone)
        shot(d, name)
    d.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
    set_viewport(d, 1280, 800)
    shot(d, "board-1280-review-dark.png")
    d.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    set_viewport(d, 800, 600)
    # A click on the graph goes to that position.
    d.execute_script(
        "const g = document.querySelector('#graph .hit').getBoundingClientRect();"
        "document.querySelector('#graph .hit').dispatchEvent(new MouseEvent('click', {bubbles: true, "
        "clientX: g.left + 14 * g.width / 600, clientY: g.top + 5}));")
    if stones(d):
        fail(f"a click at the start of the graph shows {len(stones(d))} stones")
    d.find_element(By.CSS_SELECTOR, '#move-list button[data-n="6"]').click()
    print(f"review: moves {marked} marked as mistakes, move 6's forcing line of {len(line)} stones shown", flush=True)


def rects_overlap(d, a, b):
    return d.execute_script(
        "const a = document.getElementById(arguments[0]).getBoundingClientRect();"
        "const b = document.getElementById(arguments[1]).getBoundingClientRect();"
        "return !(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top);", a, b)


def board_width(d):
    return d.execute_script("return document.getElementById('board').getBoundingClientRect().width;")


def label_height(d):
    return d.execute_script("return document.querySelector('#board .coord').getBoundingClientRect().height;")


def main():
    proc, url = start()
    profile = tempfile.mkdtemp(prefix="quintet-board-chromium-")
    d = new_driver(chromium, chromedriver, profile)
    try:
        set_viewport(d, 1280, 800)
        d.get(url)
        wait_page(d, lambda: d.execute_script("return engines.length > 0 && gameId !== null;"), STEP_S, "the page to start")

        # Person (Black) against the engine.
        new_game(d, 15, "person", "0", 500)
        g = play_person_game(d)
        count = len(stones(d))
        print(f"person game: {count} stones, {g['result'] or 'going on'}", flush=True)
        if not d.find_element(By.CSS_SELECTOR, "#info-white table tbody tr"):
            fail("the engine panel is empty after the engine's moves")
        if "scores are for White" not in d.find_element(By.ID, "info-white").text:
            fail("the engine's score does not say whose it is")

        # A click on a stone is refused in words.
        x, y = stones(d)[0]
        if not g["over"]:
            click_point(d, x, y)
            wait_page(d, lambda: "taken" in error_text(d), STEP_S, "the error for an occupied point")

        # Undo: the person's last move and the engine's reply (only the person's move when it made the five).
        expect = count - 2 if count % 2 == 0 else count - 1
        played = stones(d)
        d.find_element(By.ID, "undo").click()
        wait_page(d, lambda: len(stones(d)) == expect, STEP_S, f"{expect} stones after undo")
        if d.find_element(By.ID, "banner").is_displayed():
            fail("the result is still shown after undo")
        print(f"undo: {count} -> {expect} stones", flush=True)
        check_sgf(d, played)
        stepping(d, len(played))  # the line on show goes on with the moves taken back
        reload_finds_its_game(d)
        refusals_keep_the_game(d)

        # Engine against engine from a random opening, to its end.
        engine_ms = 600
        watch_for(d, "#overlay .ghost.best")
        new_game(d, 15, "0", "0", engine_ms, "random")
        g = state(d)
        opened = opening_stones(g["moves"])  # the engines may have played on already
        if opened is None or opened < 2:
            fail(f"a random opening gave {g['moves']}")
        if not d.find_element(By.ID, "undo").get_attribute("disabled"):
            fail("Undo is enabled in a game of two engines")
        if "quintet board" not in d.title or not re.search(r"to move|thinking", d.title):
            fail(f"the tab's title does not say whose turn it is: {d.title!r}")
        # The engine's best move so far, as a ghost stone, while it thinks: the page draws it at
        # the poll that finds a search under way, and the page notes every one it draws (a ghost
        # stays only until the engine's move, so looking for it on the board could miss it).
        wait_page(d, lambda: seen_drawn(d, "#overlay .ghost.best"), STEP_S, "a best-move ghost drawn")
        wait_page(d, lambda: d.find_elements(By.CSS_SELECTOR, "#overlay .ghost.best") or
                  d.find_element(By.ID, "banner").is_displayed(), STEP_S, "a ghost on the board for the picture")
        shot(d, "board-1280-thinking.png")
        # However the engines play, each move comes within its time and the tolerance, or ends the game.
        moves_left = 15 * 15 - opened
        wait_page(d, lambda: d.find_element(By.ID, "banner").is_displayed(),
                  moves_left * (engine_ms + TOLERANCE_MS) / 1000 + STEP_S, "the end of the engines' game")
        g = state(d)
        for side in ("black", "white"):
            if not d.find_elements(By.CSS_SELECTOR, f"#info-{side} table tbody tr"):
                fail(f"the {side} engine's panel is empty")
        if g["reason"] == "five" and not d.find_elements(By.CSS_SELECTOR, "#stones line.five"):
            fail("the winning five is not drawn")
        print(f"engine game: {len(g['moves'])} stones from a {sum(m['by'] == 'opening' for m in g['moves'])}-stone "
              f"opening, {g['result']}", flush=True)
        # A click after the end is refused, beside the result; on a full board (the engines may
        # fill it) there is no point left to click.
        free = next((p for p in ((x, y) for y in range(15) for x in range(15)) if p not in set(stones(d))), None)
        if free is not None:
            click_point(d, *free)
            wait_page(d, lambda: "over" in error_text(d), STEP_S, "the error for a move after the end")
            if rects_overlap(d, "banner", "error"):
                fail("the error is drawn over the result")
        shot(d, "board-1280-finished.png")
        d.find_element(By.ID, "numbers").click()
        shot(d, "board-1280-finished-numbers.png")
        d.find_element(By.ID, "numbers").click()
        d.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
        shot(d, "board-1280-dark.png")
        d.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})

        # A small window: the board takes the room there is.
        set_viewport(d, 800, 600)
        shot(d, "board-800-finished.png")
        if board_width(d) < 440:
            fail(f"at 800x600 the board is {board_width(d):.0f} px wide")
        reviewing(d)
        new_game(d, 15, "person", "0", 1000)
        click_point(d, 7, 7)
        wait_page(d, lambda: len(stones(d)) == 2 and person_to_move(d), STEP_S, "the engine's reply")
        click_point(d, 8, 6)
        wait_page(d, lambda: len(stones(d)) == 4 and person_to_move(d), STEP_S, "the engine's reply")
        shot(d, "board-800-playing.png")

        # The largest board, person against person, with move numbers.
        set_viewport(d, 1280, 800)
        new_game(d, 30, "person", "person")
        for i, (x, y) in enumerate([(14, 14), (15, 15), (15, 14), (29, 0), (0, 29), (13, 14)]):
            click_point(d, x, y)
            wait_page(d, lambda: len(stones(d)) == i + 1, STEP_S, f"stone {i + 1} on the 30x30 board")
        d.find_element(By.ID, "numbers").click()
        shot(d, "board-1280-size30.png")
        set_viewport(d, 800, 600)
        shot(d, "board-800-size30.png")
        if label_height(d) < 8:
            fail(f"at 800x600 the 30x30 board's coordinates are {label_height(d):.1f} px high")
        d.find_element(By.ID, "numbers").click()

        # A phone: the board takes the width; a tap shows the stone, a second tap plays it.
        set_viewport(d, 390, 844, phone=True)
        new_game(d, 15, "person", "0", 1000)
        d.refresh()  # the page reads the kind of pointer when it loads; the game comes back
        wait_page(d, lambda: d.execute_script("return typeof game !== 'undefined' && game !== null;"), STEP_S, "the page")
        if not d.execute_script("return coarsePointer;"):
            fail("the emulated phone has no coarse pointer")
        if board_width(d) < 370:
            fail(f"on a 390 px phone the board is {board_width(d):.0f} px wide")
        click_point(d, 7, 7)
        if stones(d) or "again" not in status_text(d):
            fail(f"one tap played a stone, or the status does not say to tap again: {status_text(d)!r}")
        click_point(d, 7, 7)
        wait_page(d, lambda: len(stones(d)) == 2 and person_to_move(d), STEP_S, "the engine's reply on the phone")
        click_point(d, 8, 8)
        shot(d, "board-390-playing.png")
        click_point(d, 8, 8)
        wait_page(d, lambda: len(stones(d)) == 4 and person_to_move(d), STEP_S, "the engine's reply on the phone")
        shot(d, "board-390-replied.png")
        set_viewport(d, 1280, 800)

        # A reload after the game ended on the server says so and starts a new game.
        d.execute_script("sessionStorage.setItem('quintet-board-game', '0123456789abcdef');")
        d.refresh()
        wait_page(d, lambda: "had ended" in error_text(d), STEP_S, "the note that the game had ended")
        wait_page(d, lambda: d.execute_script("return gameId !== null && gameId !== '0123456789abcdef';"), STEP_S,
                   "a new game after the note")

        # A page that goes away ends its game soon (after the grace a reload needs), engines and all.
        # The engine opens and then waits for the person, so the game cannot end by itself.
        new_game(d, 15, "0", "person", 1000)
        gid = d.execute_script("return gameId;")
        wait_until(lambda: len(children(proc.pid)) == 1 and len(stones(d)) == 1, STEP_S, "the engine's opening move",
                   seen=lambda: f"engines {children(proc.pid)}, stones {stones(d)}")
        d.get("about:blank")
        gone = time.time()
        # Watched through the process table: a request about the game would keep it.
        wait_until(lambda: not children(proc.pid), LEAVE_GRACE_MS / 1000 + STEP_S, "no engine left after the page went away",
                   seen=lambda: f"engines {children(proc.pid)}")
        if game_status(url, gid) != 404:
            fail("the game of a page that went away is still there")
        print(f"page gone: its game and engines ended after {time.time() - gone:.1f} s", flush=True)

        severe = browser_errors(d)
        if severe:
            fail(f"the browser logged errors: {severe}")
    finally:
        d.quit()
        shutil.rmtree(profile, ignore_errors=True)
        proc.terminate()
        proc.wait(timeout=10)
    print(f"board_browser: passed in {time.time() - started:.1f} s; screenshots: {' '.join(shots)}")


main()
