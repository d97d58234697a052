#!/usr/bin/env python3
"""The rules on the page, in headless Chromium: on the served board (quintet-board) or on
quintet.html opened from the disk, the same page either way.

A renju game from a record: the rule named in the panel and chosen in the form, a cross on each
point forbidden to Black (the ones the board lists, and no other) while Black is to move and none
while White is; a click on a forbidden point refused with its kind beside the result and no stone
played; stepped back to an earlier position where Black is to move, that position's crosses. A
standard game where six in a row is no win: the stone is played and the game goes on. A renju game
chosen in the form. Screenshots of the renju game at 1280x800 and 390x844, light and dark.
Exits 77 (skipped) when Chromium, its driver or Selenium is missing.

usage: board_rules_browser_test.py board QUINTET_BOARD PBRAIN_QUINTET CHROMIUM CHROMEDRIVER BUILD_DIR
       board_rules_browser_test.py web QUINTET_HTML CHROMIUM CHROMEDRIVER BUILD_DIR
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from board_page import (click_point, fail, load_record, message, need_browser, on_page, record_of,  # noqa: E402
                        save_shot, set_viewport, state, stones, wait_shown)

mode = sys.argv[1]
if mode == "board":
    target, engine_exe, chromium, chromedriver, build_dir = sys.argv[2:7]
else:
    target, chromium, chromedriver, build_dir = sys.argv[2:6]
    engine_exe = None
need_browser(f"board_rules_browser ({mode})", chromium, chromedriver)
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

started = time.time()
shots = []
PREFIX = "board-rules" if mode == "board" else "web-rules"

# A renju game where Black, to move, may not play 5,11 (an overline), 7,4 or 8,7 (double threes).
RENJU = [(7, 7), (8, 8), (7, 6), (6, 8), (9, 7), (9, 9), (6, 5), (10, 10), (10, 6), (5, 9), (8, 4), (4, 4),
         (5, 6), (11, 3), (2, 11), (12, 12), (3, 11), (2, 2), (4, 11), (12, 2), (6, 11), (3, 3), (7, 11), (11, 12)]
RENJU_FORBIDDEN = {(5, 11): "overline", (7, 4): "double three", (8, 7): "double three"}
# Black's 0,0 0,1 0,2 0,4 0,5 with 0,3 open, Black to move: 0,3 makes six.
BLACK_SIX = [(0, 0), (5, 5), (0, 1), (5, 7), (0, 2), (7, 5), (0, 4), (7, 7), (0, 5), (9, 9)]


def seen(d):
    """What the page shows, for a wait that timed out."""
    return d.execute_script(
        "const g = game; return JSON.stringify({rule: g && g.rule, moves: g && g.moves.length, over: g && g.over,"
        " forbidden: g && g.forbidden, shown: view && view.at, status: document.getElementById('status').textContent,"
        " crosses: [...document.querySelectorAll('#board g.forbidden')].map(c => [c.dataset.x, c.dataset.y]),"
        " error: document.getElementById('error').hidden ? '' : document.getElementById('error').textContent});")


def wait_for(d, what, seconds, why):
    return wait_shown(d, what, seconds, why, seen)


def crosses(d):
    """The crosses drawn on the board, with the kind each names."""
    return {(int(c.get_attribute("data-x")), int(c.get_attribute("data-y"))):
            c.find_element(By.TAG_NAME, "title").get_attribute("textContent").split(": ", 1)[1]
            for c in d.find_elements(By.CSS_SELECTOR, "#board g.forbidden")}


def choose_persons(d):
    for side in ("black", "white"):
        Select(d.find_element(By.ID, f"{side}-kind")).select_by_value("person")


def renju_game(d):
    """Crosses while Black is to move, none for White, a refused click, an earlier position's own."""
    choose_persons(d)
    load_record(d, record_of(RENJU, "renju"), seen)
    g = state(d)
    # The record's rule is the game's; the form keeps the one chosen there, for the next new game.
    if g["rule"] != "renju" or Select(d.find_element(By.ID, "rule")).first_selected_option.get_attribute(
            "value") != "freestyle":
        fail(f"the record's rule is not the game's, or the form's choice changed: {seen(d)}")
    if not d.find_element(By.ID, "rule-line").text.startswith("Renju:"):
        fail(f"the panel does not name the rule: {d.find_element(By.ID, 'rule-line').text!r}")
    wait_for(d, lambda: crosses(d) == RENJU_FORBIDDEN, 10, "a cross on each forbidden point")
    listed = {(x, y): why for x, y, why in g["forbidden"]}
    if listed != RENJU_FORBIDDEN:
        fail(f"the game lists {listed} as forbidden, not {RENJU_FORBIDDEN}")
    for scheme in ("light", "dark"):
        d.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
        for w, h in ((1280, 800), (390, 844)):
            set_viewport(d, w, h, phone=w < 600, touch=False)
            shot(d, f"{PREFIX}-{w}{'-dark' if scheme == 'dark' else ''}.png")
    d.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    set_viewport(d, 1280, 800)

    before = len(stones(d))
    click_point(d, 7, 4)
    wait_for(d, lambda: message(d), 10, "the refusal of the forbidden point")
    if message(d) != "Forbidden point: double three (h11)." or len(stones(d)) != before:
        fail(f"a click on a forbidden point: {message(d)!r}, {len(stones(d))} stones (was {before})")
    shot(d, f"{PREFIX}-refused.png")

    # White to move: no cross.
    click_point(d, 13, 13)
    wait_for(d, lambda: len(stones(d)) == before + 1 and not crosses(d), 10, "White to move, no cross")
    # A move back, Black was to move there: that position's crosses, as the board says them.
    d.find_element(By.ID, "back").click()
    wait_for(d, lambda: crosses(d) == RENJU_FORBIDDEN and d.execute_script("return view.at;") == before, 10,
             "the crosses of the position a move back")
    d.find_element(By.ID, "last").click()
    wait_for(d, lambda: not crosses(d), 10, "the last move's position again, without crosses")
    print("renju: a cross on each forbidden point while Black is to move, a click on one refused with its kind, "
          "an earlier position's crosses", flush=True)


def standard_game(d):
    """Six in a row is no win under standard: the stone stays and the game goes on."""
    load_record(d, record_of(BLACK_SIX, "standard"), seen)
    if state(d)["rule"] != "standard" or crosses(d):
        fail(f"the standard game: {seen(d)}")
    click_point(d, 0, 3)
    wait_for(d, lambda: len(stones(d)) == len(BLACK_SIX) + 1, 10, "Black's sixth stone in a row")
    g = state(d)
    if g["over"] or d.find_element(By.ID, "banner").is_displayed() or "White to move" not in \
            d.find_element(By.ID, "status").text:
        fail(f"six in a row ended the standard game: {seen(d)}")
    shot(d, f"{PREFIX}-standard-six.png")
    print("standard: six in a row is no win, the game goes on", flush=True)


def chosen_rule(d):
    """The rule chosen in the form is the new game's, and that of a record that names none."""
    Select(d.find_element(By.ID, "rule")).select_by_value("renju")
    old = d.execute_script("return gameId;")
    d.find_element(By.ID, "new-game").click()
    wait_for(d, lambda: d.execute_script("return gameId;") not in (None, old) and not state(d)["moves"], 10,
             "the new game")
    if state(d)["rule"] != "renju":
        fail(f"the new game's rule is {state(d)['rule']!r}, not the form's renju")
    load_record(d, "(;GM[4]SZ[15];B[hh];W[ii])", seen)
    if state(d)["rule"] != "renju" or len(stones(d)) != 2:
        fail(f"a record that names no rule is not played by the form's: {seen(d)}")
    print("a new game by the rule chosen in the form, and a record that names none", flush=True)


def shot(d, name):
    path = os.path.join(build_dir, name)
    save_shot(d, path)
    shots.append(path)


def main():
    def steps(d):
        renju_game(d)
        standard_game(d)
        chosen_rule(d)

    on_page(mode, target, engine_exe, chromium, chromedriver, "quintet-rules-chromium-", seen, steps)
    print(f"board_rules_browser ({mode}): passed in {time.time() - started:.1f} s; screenshots: {' '.join(shots)}")


main()
