#!/usr/bin/env python3
"""quintet.html in headless Chromium, opened from the file system and from a static server
(Python's http.server on 127.0.0.1, serving a folder that holds only the page).

In each: measures the time from opening the page to its first game and to the engine's
first reply; plays a whole game as Black against the engine (300 ms a move) to its end,
checking that every engine move is legal, and reloads the page in the middle of it, while
the engine thinks: at the person's third move the test's hand on the page's engine workers
reloads the page as the engine's first line about that move arrives (a line of its search,
or its move when it answers at once), which never reaches the page; the game must come back
and the engine answer. Then it takes the last moves back with Undo; steps back and forth;
saves the game record through its button and loads it again through the SGF box; watches a
game between two engines from a random opening to its end (with a best-move ghost drawn on
the way); on a phone-sized touch screen, reloads into the game and plays with two taps;
checks that the page loaded nothing but itself (the browser's resource list and its network
log, and the server's request log) and logged no errors. Saves screenshots at 1280x800 and
390x844, light and dark, into the build folder. Every wait is for a state of the page, with
a deadline that a loaded machine does not reach; a failed wait says what it waited for and
what the page showed last. Exits 77 (skipped) when Chromium, its driver or Selenium is
missing.

usage: web_browser_test.py QUINTET_HTML CHROMIUM CHROMEDRIVER BUILD_DIR
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

TURN_MS = 300
# The page's tolerance: an engine that has not replied by its time a move and this is out of the game.
TOLERANCE_MS = 1000

# The test's hand on the page's engines, in every document the browser opens before the page's own
# scripts: while quintetTest.reloadAtEngineLine is set, the first line an engine sends about a move
# (a MESSAGE of its search, or the move) is kept from the page, which is reloaded there and then.
# The reload so always comes while the page waits for the engine, however fast the engine is.
ENGINE_HAND = r"""
(() => {
  const Native = window.Worker;
  if (!Native) return;
  const hand = window.quintetTest = { reloadAtEngineLine: false, cut: null };
  window.Worker = class extends Native {
    set onmessage(handler) {
      super.onmessage = (event) => {
        if (hand.cut !== null) return;  // the page is on its way out: nothing more reaches it
        const line = event.data;
        if (hand.reloadAtEngineLine && typeof line === 'string' && (/^MESSAGE /.test(line) || /^\d+,\d+$/.test(line))) {
          hand.cut = line;
          sessionStorage.setItem('quintet-test-cut', line);
          location.reload();
          return;
        }
        handler(event);
      };
    }
    get onmessage() { return super.onmessage; }
  };
})();
"""

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from board_page import (STEP_S, choose, click_point, fail, need_browser, opening_stones, person_to_move,  # noqa: E402
                        press_new_game, save_shot, seen_drawn, set_viewport, state, wait_page, wait_until,
                        watch_for)
import board_page  # noqa: E402
from sgf_tree import lines, main_line  # noqa: E402

page, chromium, chromedriver, build_dir = sys.argv[1:5]
need_browser("web_browser", chromium, chromedriver)
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

started = time.time()
shots = []
figures = []


def new_driver(profile, downloads):
    d = board_page.new_driver(chromium, chromedriver, profile, logs=("browser", "performance"))
    d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": ENGINE_HAND})
    d.execute_cdp_cmd("Network.enable", {})
    d.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return d


def shot(d, name):
    path = os.path.join(build_dir, name)
    save_shot(d, path)
    shots.append(path)


def shots_light_and_dark(d, name, sizes=((1280, 800), (390, 844))):
    """web-NAME-WIDTH[-dark].png at each size, in the light and the dark colour scheme."""
    for scheme in ("light", "dark"):
        d.execute_cdp_cmd("Emulation.setEmulatedMedia",
                          {"features": [{"name": "prefers-color-scheme", "value": scheme}]})
        for w, h in sizes:
            set_viewport(d, w, h, phone=w < 600, touch=False)
            shot(d, f"web-{name}-{w}{'-dark' if scheme == 'dark' else ''}.png")
    d.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    set_viewport(d, 1280, 800)


def new_game(d, black, white, ms, opening="none"):
    d.find_element(By.ID, "size15").click()
    press_new_game(d, black, white, ms, opening)


def check_moves(g, engine_sides):
    """Every move on an empty point of the board, the engine's sides' moves by the engine. (How long
    an engine took is the page's to judge: a reply later than its time and the tolerance ends the
    game, and how late a loaded machine makes a reply is no fault of the page.)"""
    seen = set()
    for i, m in enumerate(g["moves"]):
        point = (m["x"], m["y"])
        if point in seen or not (0 <= m["x"] < g["size"] and 0 <= m["y"] < g["size"]):
            fail(f"move {i + 1} {point} is not an empty point of the board")
        seen.add(point)
        if i % 2 in engine_sides and m["by"] not in ("opening", "engine"):
            fail(f"move {i + 1} is not the engine's: {m}")


def first_reply(d):
    """From opening the page: when its first game is there, and when the engine has answered the centre."""
    ready = d.execute_async_script(
        "const done = arguments[0]; (function wait() {"
        " if (typeof gameId !== 'undefined' && gameId !== null) done(performance.now()); else setTimeout(wait, 5); })();")
    click_point(d, 7, 7)
    reply = d.execute_async_script(
        "const done = arguments[0]; (function wait() {"
        " if (game && game.moves.length >= 2) done(performance.now()); else setTimeout(wait, 5); })();")
    g = state(d)
    return ready, reply, g["moves"][1]["ms"], g["players"][1]["turn_ms"]


def page_back(d):
    """After a reload: the page has its game again."""
    wait_page(d, lambda: d.execute_script("return typeof game !== 'undefined' && game !== null;"), STEP_S,
              "the page to come back with a game")


def reload_while_thinking(d, point):
    """The person's move, and a reload while the engine thinks about it (at the engine's first line about
    it, which the page never sees): the same game comes back, and the engine, started again on it,
    answers."""
    gid, moves = d.execute_script("return gameId;"), [(m["x"], m["y"]) for m in state(d)["moves"]]
    loaded = d.execute_script("return performance.timeOrigin;")
    d.execute_script("quintetTest.reloadAtEngineLine = true;")
    click_point(d, *point)
    wait_page(d, lambda: d.execute_script("return performance.timeOrigin;") != loaded and
              d.execute_script("return typeof game !== 'undefined' && game !== null;"), STEP_S,
              f"the page reloaded at the engine's first line about {point}, with a game")
    cut = d.execute_script("return sessionStorage.getItem('quintet-test-cut');")
    if not cut:
        fail("the page was reloaded, but not at an engine line")
    back = state(d)  # the engine, started again, may have answered already
    if d.execute_script("return gameId;") != gid or [(m["x"], m["y"]) for m in back["moves"]][:len(moves) + 1] != \
            moves + [point]:
        fail(f"a reload while the engine thought did not find the game: {back}")
    wait_page(d, lambda: len(state(d)["moves"]) == len(moves) + 2 and person_to_move(d), STEP_S,
              "the engine's reply after the reload")
    how = "a search under way" if cut.startswith("MESSAGE") else "its move, held back"
    print(f"reload while the engine thought: cut at {cut!r} ({how}); the game {gid} came back with its "
          f"{len(moves) + 1} stones, and the engine answered", flush=True)


def play_to_the_end(d, mode):
    """The person plays near the centre until the game is over, with a reload in the middle."""
    centre = 7
    near = sorted(((x, y) for x in range(15) for y in range(15)),
                  key=lambda p: (abs(p[0] - centre) + abs(p[1] - centre), p))
    while True:
        wait_page(d, lambda: person_to_move(d), STEP_S, "the person's turn")
        g = state(d)
        check_moves(g, {1})
        if g["over"]:
            return g
        taken = {(m["x"], m["y"]) for m in g["moves"]}
        point = next(p for p in near if p not in taken)
        before = len(g["moves"])
        if before == 4:
            reload_while_thinking(d, point)
            continue
        click_point(d, *point)
        wait_page(d, lambda: len(state(d)["moves"]) > before and person_to_move(d), STEP_S, f"the reply to {point}")
        if before == 6 and mode == "file":
            shots_light_and_dark(d, "playing")


def check_record(d, downloads, taken_back):
    """The record saved through its button, then loaded again: the same stones, and the moves taken back
    kept after them."""
    g = state(d)
    d.find_element(By.CSS_SELECTOR, "#sgf-box summary").click()
    d.find_element(By.ID, "sgf-save").click()
    name = f"quintet-{g['id']}.sgf"
    path = os.path.join(downloads, name)
    wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, STEP_S, "the record's download " + name,
               seen=lambda: f"the downloads folder holds {sorted(os.listdir(downloads))}")
    text = open(path, encoding="utf-8").read()
    moves = main_line(text)
    if moves != [(m["x"], m["y"]) for m in g["moves"]] or "SZ[15]" not in text or taken_back not in lines(text):
        fail(f"the record {text[:200]!r} differs from the game")
    choose(d, "black", "person", 1000)
    choose(d, "white", "person", 1000)
    d.find_element(By.ID, "sgf-text").send_keys(text)
    old = g["id"]
    d.find_element(By.ID, "sgf-load").click()
    wait_page(d, lambda: d.execute_script("return gameId;") not in (None, old), STEP_S, "the game from the record")
    loaded = state(d)
    if [(m["x"], m["y"]) for m in loaded["moves"]] != moves or any(m["by"] != "record" for m in loaded["moves"]):
        fail("the game loaded from the record has other moves")
    if len(loaded["variations"]) != len(taken_back) - len(moves):
        fail(f"the game loaded from the record holds {loaded['variations']} off its line, not the moves taken back")
    d.find_element(By.CSS_SELECTOR, "#sgf-box summary").click()


def phone(d, mode):
    """A touch screen: the page, reloaded to read the pointer, finds its game; a tap shows the stone, a second
    plays it, and the engine answers."""
    set_viewport(d, 390, 844, phone=True)
    new_game(d, "person", "0", TURN_MS)
    gid = d.execute_script("return gameId;")
    d.refresh()
    page_back(d)
    if d.execute_script("return gameId;") != gid or not d.execute_script("return coarsePointer;"):
        fail("the reloaded phone page has another game, or no coarse pointer")
    click_point(d, 7, 7)
    if state(d)["moves"]:
        fail("one tap played a stone on the touch screen")
    click_point(d, 7, 7)
    wait_page(d, lambda: len(state(d)["moves"]) == 2 and person_to_move(d), STEP_S, "the engine's reply on the phone")
    check_moves(state(d), {1})
    if mode == "file":
        shot(d, "web-390-phone-replied.png")
    set_viewport(d, 1280, 800)


def outside_requests(d, url):
    """Every resource and request of the page that is not the page itself, a blob: or a data: URL."""
    own = lambda u: u.split("#")[0] == url or u.startswith(("blob:", "data:"))
    names = d.execute_script(
        "return performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))"
        ".map(e => e.name);")
    sent = []
    for entry in d.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            sent.append(message["params"]["request"]["url"])
    if not sent:
        fail("the browser's network log shows no request, not even the page's")
    return [u for u in names + sent if not own(u)]


def run(mode, url, downloads):
    """Plays through the page; returns how many times it was loaded."""
    profile = tempfile.mkdtemp(prefix="quintet-web-chromium-")
    os.makedirs(downloads)
    d = new_driver(profile, downloads)
    try:
        set_viewport(d, 1280, 800)
        d.get_log("performance")  # the browser's own start page, before ours
        d.get(url)
        ready, reply, engine_ms, turn_ms = first_reply(d)
        # It carries the solver and the review, in its analysis worker.
        if not d.find_element(By.ID, "review-row").is_displayed() or not d.find_element(By.ID, "solve-row").is_displayed():
            fail("the page does not offer the Review and Solve that it carries")
        figures.append(f"{mode}: first game {ready:.0f} ms after opening, the engine's first reply "
                       f"{reply:.0f} ms after opening ({engine_ms} ms of it thinking, {turn_ms} ms a move)")
        # A whole game as Black against the engine.
        new_game(d, "person", "0", TURN_MS)
        g = play_to_the_end(d, mode)
        if not d.find_element(By.CSS_SELECTOR, "#info-white table tbody tr"):
            fail("the engine panel is empty after the engine's moves")
        print(f"{mode}: person against the engine: {len(g['moves'])} moves, {g['result']}", flush=True)
        if mode == "file":
            shots_light_and_dark(d, "person-finished", ((1280, 800),))
        count = len(g["moves"])
        expect = count - 2 if count % 2 == 0 else count - 1
        played = [(m["x"], m["y"]) for m in g["moves"]]
        d.find_element(By.ID, "undo").click()
        wait_page(d, lambda: len(state(d)["moves"]) == expect, STEP_S, f"{expect} stones after undo")
        if d.find_element(By.ID, "banner").is_displayed():
            fail("the result is still shown after undo")
        d.find_element(By.ID, "first").click()
        if d.find_elements(By.CSS_SELECTOR, "#stones circle.stone"):
            fail("stepping to the first move still shows stones")
        # The line on show goes on past the game's last move with the moves taken back.
        d.find_element(By.ID, "last").click()
        if len(d.find_elements(By.CSS_SELECTOR, "#stones circle.stone")) != count:
            fail("stepping to the end of the line does not show the moves taken back")
        check_record(d, downloads, played)

        # Two engines from a random opening, to the end of their game. The page notes each best-move
        # ghost it draws: one stays only until the engine's move.
        engine_ms = 500  # searches long enough for the page to show their best move
        watch_for(d, "#overlay .ghost.best")
        new_game(d, "0", "0", engine_ms, "random")
        opened = opening_stones(state(d)["moves"])  # the engines may have played on already
        if opened is None or opened < 2:
            fail(f"a random opening gave {state(d)['moves']}")
        wait_page(d, lambda: seen_drawn(d, "#overlay .ghost.best"), STEP_S, "a best-move ghost drawn")
        if mode == "file":
            wait_page(d, lambda: d.find_elements(By.CSS_SELECTOR, "#overlay .ghost.best") or
                      d.find_element(By.ID, "banner").is_displayed(), STEP_S, "a ghost on the board for the picture")
            shot(d, "web-1280-engines-thinking.png")
        # However the engines play, each move comes within its time and the tolerance, or ends the game.
        wait_page(d, lambda: d.find_element(By.ID, "banner").is_displayed(),
                  (15 * 15 - opened) * (engine_ms + TOLERANCE_MS) / 1000 + STEP_S, "the end of the engines' game")
        g = state(d)
        check_moves(g, {0, 1})
        for side in ("black", "white"):
            if not d.find_elements(By.CSS_SELECTOR, f"#info-{side} table tbody tr"):
                fail(f"the {side} engine's panel is empty")
        if g["reason"] == "five" and not d.find_elements(By.CSS_SELECTOR, "#stones line.five"):
            fail("the winning five is not drawn")
        opening = sum(m["by"] == "opening" for m in g["moves"])
        print(f"{mode}: two engines from a {opening}-stone opening: {len(g['moves'])} moves, {g['result']}",
              flush=True)
        if mode == "file":
            shots_light_and_dark(d, "engines-finished")
        phone(d, mode)

        outside = outside_requests(d, url)
        if outside:
            fail(f"the page loaded from other addresses: {sorted(set(outside))}")
        severe = [e for e in d.get_log("browser") if e["level"] == "SEVERE"]
        if severe:
            fail(f"the browser logged errors: {severe}")
    finally:
        d.quit()
        shutil.rmtree(profile, ignore_errors=True)
    return 3  # the first load and two reloads


def main():
    work = tempfile.mkdtemp(prefix="quintet-web-test-")
    try:
        run("file", "file://" + os.path.abspath(page), os.path.join(work, "file-downloads"))

        served = os.path.join(work, "site")
        os.makedirs(served)
        shutil.copy(page, os.path.join(served, "quintet.html"))
        server = subprocess.Popen([sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                                   "--directory", served], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            m = re.search(r"port (\d+)", server.stdout.readline())
            if not m:
                fail("http.server did not say its port")
            loads = run("http", f"http://127.0.0.1:{m.group(1)}/quintet.html", os.path.join(work, "http-downloads"))
        finally:
            server.terminate()
            log = server.communicate(timeout=10)[1]
        requests = re.findall(r'"([A-Z]+ \S+) HTTP', log)
        if requests != ["GET /quintet.html"] * loads:
            fail(f"the static server was asked for {requests}, not only the page ({loads} times)")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for line in figures:
        print(line)
    print(f"web_browser: passed in {time.time() - started:.1f} s; screenshots: {' '.join(shots)}")


main()
