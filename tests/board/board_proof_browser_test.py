#!/usr/bin/env python3
"""Solve and its proof on the page, in headless Chromium: on the served board (quintet-board, whose
solver runs as a program) or on quintet.html opened from the disk (whose solver runs in the page's
analysis worker), the same page either way; and on quintet.html the review.

Solve on a position where Black wins by force: the verdict in the panel, the proof's stones numbered
on the board as the steps the panel lists; stepped from its start, the defences offered are the
proof's, a chosen one answered by the attacker's next move, one choice back, and the main line to its
end, where the last stone makes five on the board. The proof belongs to its position: stepped away, it
is not drawn, and a button shows it again. Solve under renju: the solver's refusal said. On
quintet.html, a review of a record: the graph and the review's words. Screenshots at 1280x800 and
390x844, light and dark. Exits 77 (skipped) when Chromium, its driver or Selenium is missing.

usage: board_proof_browser_test.py board QUINTET_BOARD PBRAIN_QUINTET CHROMIUM CHROMEDRIVER BUILD_DIR
       board_proof_browser_test.py web QUINTET_HTML CHROMIUM CHROMEDRIVER BUILD_DIR REVIEW_RECORD
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from five_rows import five_at  # noqa: E402
from board_page import (fail, load_record, need_browser, on_page, record_of, set_viewport, state,  # noqa: E402
                        wait_shown)

mode = sys.argv[1]
if mode == "board":
    target, engine_exe, chromium, chromedriver, build_dir = sys.argv[2:7]
else:
    target, chromium, chromedriver, build_dir, review_record = sys.argv[2:7]
    engine_exe = None
need_browser(f"board_proof_browser ({mode})", chromium, chromedriver)
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

started = time.time()
shots = []
PREFIX = "board-proof" if mode == "board" else "web-proof"

# Black to move wins by force here (in 11 plies, a few tens of thousands of the solver's nodes).
WIN = [(6, 7), (7, 6), (7, 8), (5, 6), (8, 7), (6, 6), (8, 6), (4, 6), (3, 6), (6, 8)]


def seen(d):
    """What the page shows, for a wait that timed out."""
    return d.execute_script(
        "return JSON.stringify({solve: solve && {state: solve.state, error: solve.error, picks: solve.picks},"
        " shown: view && view.at, status: document.getElementById('solve-status').textContent,"
        " review: game && game.review, ghosts: document.querySelectorAll('#board .ghost.line').length,"
        " error: document.getElementById('error').hidden ? '' : document.getElementById('error').textContent});")


def wait_for(d, what, seconds, why):
    return wait_shown(d, what, seconds, why, seen)


def ghosts(d):
    """The proof's stones on the board: (x, y, colour, number)."""
    return [(int(g.get_attribute("data-x")), int(g.get_attribute("data-y")),
             "B" if "black" in g.get_attribute("class") else "W")
            for g in d.find_elements(By.CSS_SELECTOR, "#board circle.ghost.line")]


def both_sizes(d, name):
    """Screenshots at 1280x800 and 390x844 from the top of the page; `name` has {w} for the width."""
    for w, h in ((1280, 800), (390, 844)):
        set_viewport(d, w, h, phone=w < 600, touch=False)
        d.execute_script("window.scrollTo(0, 0);")
        path = os.path.join(build_dir, name.format(w=w))
        d.save_screenshot(path)
        shots.append(path)


def press(d, title):
    d.find_element(By.CSS_SELECTOR, f'#proof button[title="{title}"]').click()


def five_at_end(moves, walk):
    """Whether the walk's last stone makes five in a row with the position's stones and the walk's (a win's
    walk goes on from the position, colours alternating)."""
    return five_at(list(moves) + [(x, y) for x, y, _ in walk])


def solve_and_step(d):
    for side in ("black", "white"):
        Select(d.find_element(By.ID, f"{side}-kind")).select_by_value("person")
    load_record(d, record_of(WIN, "freestyle"), seen)
    d.find_element(By.ID, "solve").click()
    wait_for(d, lambda: d.execute_script("return solve && (solve.state === 'done' || solve.state === 'failed');"), 60,
             "the solver's answer")
    result = d.execute_script("return solve.result;")
    status = d.find_element(By.ID, "solve-status").text
    if not result or result["verdict"] != "win" or "Black (to move) wins by force" not in status:
        fail(f"the solve of a won position: {status!r}; {seen(d)}")
    # The main line is on show: as many numbered stones as steps listed, the first the proof's first move.
    listed = d.find_elements(By.CSS_SELECTOR, "#proof .proof-steps li")
    on_board = ghosts(d)
    if len(on_board) != len(listed) or len(on_board) < 3 or on_board[0] != (result["proof"]["x"], result["proof"]["y"], "B"):
        fail(f"the proof's stones {on_board} are not its {len(listed)} steps, from {result['proof']['x']},"
             f"{result['proof']['y']}")
    if not five_at_end(WIN, on_board) or "has five: the proof ends" not in d.find_element(By.ID, "proof").text:
        fail(f"the main line {on_board} does not end in a five")
    for scheme in ("light", "dark"):
        d.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
        dark = "-dark" if scheme == "dark" else ""
        both_sizes(d, f"{PREFIX}-{{w}}{dark}.png")
        # On a phone the proof's steps are under the board.
        d.execute_script("document.getElementById('proof').scrollIntoView({block: 'center'});")
        path = os.path.join(build_dir, f"{PREFIX}-390-steps{dark}.png")
        d.save_screenshot(path)
        shots.append(path)
    d.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    set_viewport(d, 1280, 800)

    # From the start: the attacker's move, and the defences the proof answers offered.
    press(d, "the proof from its start")
    wait_for(d, lambda: len(ghosts(d)) == 1, 5, "the proof at its start")
    defences = result["proof"]["defences"]
    choices = d.find_elements(By.CSS_SELECTOR, "#proof button.choice")
    if len(choices) != len(defences):
        fail(f"{len(choices)} defences offered, the proof answers {len(defences)}")
    path = os.path.join(build_dir, f"{PREFIX}-1280-defences.png")
    d.save_screenshot(path)
    shots.append(path)
    # The last defence, answered by the attacker's move the proof gives for it.
    choices[-1].click()
    chosen = defences[-1]
    wait_for(d, lambda: len(ghosts(d)) == 3, 5, "the defence and its answer")
    if ghosts(d)[1:] != [(chosen["x"], chosen["y"], "W"), (chosen["answer"]["x"], chosen["answer"]["y"], "B")]:
        fail(f"after the defence {chosen['x']},{chosen['y']} the board shows {ghosts(d)}")
    press(d, "one choice back")
    wait_for(d, lambda: len(ghosts(d)) == 1, 5, "one choice back")
    # Step by step along the main line, to its end.
    steps = 0
    while d.find_element(By.CSS_SELECTOR, '#proof button[title="the main line\'s next move"]').is_enabled():
        press(d, "the main line's next move")
        steps += 1
        if steps > 60:
            fail("the main line does not end")
    if not five_at_end(WIN, ghosts(d)):
        fail(f"stepped to its end, the main line {ghosts(d)} does not end in a five")
    # Away from the solved position the proof is not drawn; a button shows it again.
    d.find_element(By.ID, "back").click()
    wait_for(d, lambda: not ghosts(d), 5, "no proof stones at another position")
    d.find_element(By.CSS_SELECTOR, "#proof button").click()
    wait_for(d, lambda: ghosts(d) and d.execute_script("return view.at;") == len(WIN), 5, "the proof shown again")
    print(f"solve: a win in {result['plies']} plies, stepped from its start through a chosen defence and back, "
          f"and along the main line to its five in {steps} steps", flush=True)


def solve_under_renju(d):
    """Under renju the page's solve runs under renju and shows its verdict."""
    load_record(d, record_of(WIN[:4], "renju"), seen)
    d.find_element(By.ID, "solve").click()
    # The solve shown before this one may still be in `solve` when the button is pressed.
    wait_for(d, lambda: d.execute_script("return solve && solve.state !== 'running';")
             and not d.find_element(By.ID, "solve-status").text.startswith("solving"), 60, "the solve under renju")
    done = d.execute_script("return solve.state === 'done' ? solve.result.rule : solve.state;")
    status = d.find_element(By.ID, "solve-status").text
    if done != "renju" or status.startswith("Not solved"):
        fail(f"the solve under renju: {done!r}, {status!r}")
    print(f"solve under renju: {status}", flush=True)


def review(d):
    """The review on quintet.html: the graph under the board and the review's words."""
    with open(review_record, encoding="utf-8") as f:
        load_record(d, f.read(), seen)
    row = d.find_element(By.ID, "review-row")
    if not row.is_displayed():
        fail("quintet.html offers no review")
    d.find_element(By.ID, "review").click()
    wait_for(d, lambda: d.execute_script("return review !== null;") or
             d.execute_script("return game.review.state === 'failed';"), 240, "the review")
    words = d.find_element(By.ID, "review-status").text
    if d.execute_script("return game.review.state;") != "done" or "moves reviewed" not in words:
        fail(f"the review: {words!r}; {seen(d)}")
    if not d.find_element(By.ID, "review-area").is_displayed() or \
            not d.find_elements(By.CSS_SELECTOR, "#graph path.score"):
        fail("the review's graph is not drawn")
    moves = d.execute_script("return review.moves;")
    if moves != len(state(d)["moves"]):
        fail(f"the review covers {moves} moves of {len(state(d)['moves'])}")
    both_sizes(d, "web-review-{w}.png")
    set_viewport(d, 1280, 800)
    print(f"review on quintet.html: {words}", flush=True)


def main():
    def steps(d):
        if not d.find_element(By.ID, "solve-row").is_displayed():
            fail("the page offers no Solve")
        solve_and_step(d)
        solve_under_renju(d)
        if mode == "web":
            review(d)

    on_page(mode, target, engine_exe, chromium, chromedriver, "quintet-proof-chromium-", seen, steps)
    print(f"board_proof_browser ({mode}): passed in {time.time() - started:.1f} s; screenshots: {' '.join(shots)}")


main()
