"""The board's page in headless Chromium, for the browser tests of the served board and of
quintet.html: starting the browser (or skipping, with the Debian packages to install, when
it or Selenium is missing) and driving the page as a person would."""
import os
import sys
import time

SKIP = 77


def fail(text):
    print("FAIL: " + text, flush=True)
    sys.exit(1)


def skip(test, text):
    print(f"{test} skipped: {text}", flush=True)
    sys.exit(SKIP)


def need_browser(test, chromium, chromedriver):
    """Skips the test when Chromium, its driver or Selenium is missing."""
    missing = [pkg for path, pkg in ((chromium, "chromium"), (chromedriver, "chromium-driver"))
               if not (path and os.path.isfile(path) and os.access(path, os.X_OK))]
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("python3-selenium")
    if missing:
        skip(test, "install the Debian packages " + " ".join(missing) + " (for " + sys.executable + ")")


def new_driver(chromium, chromedriver, profile, logs=("browser",)):
    """Headless Chromium without the background traffic the closed network here refuses."""
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    options = Options()
    options.binary_location = chromium
    for a in ("--headless", "--disable-gpu", "--disable-dev-shm-usage", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--window-size=1280,800", f"--user-data-dir={profile}"):
        options.add_argument(a)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    options.set_capability("goog:loggingPrefs", {log: "ALL" for log in logs})
    driver = webdriver.Chrome(service=Service(chromedriver), options=options)
    driver.set_script_timeout(STEP_S)  # the scripts that wait in the page (Selenium's default is 30 s)
    return driver


# How long one step of a page (an answer from its server or its engine, a reload) may take on a
# loaded machine. The waits end as soon as the step is done; this only bounds a step that hangs.
STEP_S = 60


def wait_until(what, seconds, why, step=0.03, seen=None):
    """Waits until what() is true and returns its value. When the deadline passes, the test fails
    and says what it waited for and what it saw last: seen() when given, else what() returned."""
    deadline = time.time() + seconds
    while True:
        value = what()
        if value:
            return value
        if time.time() >= deadline:
            break
        time.sleep(step)
    fail(f"timed out after {seconds:.0f} s waiting for {why}; last seen: {seen() if seen else repr(value)}")


def page_state(d):
    """The game as the page shows it, in words for a failure: its id and version, the stones,
    whose turn, the result, the status line and any error shown."""
    try:
        shown = d.execute_script(
            "const g = typeof game === 'undefined' ? null : game;"
            "const text = (id) => { const e = document.getElementById(id);"
            "  return e && e.offsetParent !== null ? e.textContent.trim().slice(0, 160) : ''; };"
            "return [typeof gameId === 'undefined' ? null : gameId, g && g.version, g && g.moves.length,"
            "  g && g.thinking, g && g.over, g && g.result, text('status'), text('error')];")
    except Exception as e:  # a page on its way out, or gone
        return f"no page to read ({e.__class__.__name__})"
    gid, version, moves, thinking, over, result, status, error = shown
    return (f"game {gid} version {version}, {moves} stones, thinking {thinking!r}, over {over}, "
            f"result {result!r}, status {status!r}, error {error!r}")


def wait_page(d, what, seconds, why):
    """wait_until for a state of the page: a failure shows the page's game as it was last seen. A
    page that is being replaced (a reload) reads as not there yet."""
    def quietly():
        try:
            return what()
        except Exception:  # selenium's errors of a page on its way out
            return None
    return wait_until(quietly, seconds, why, seen=lambda: page_state(d))


def watch_for(d, selector):
    """From now on the page notes each element matching selector that it draws, however briefly it
    stays (the page redraws its board at every poll): seen_drawn(d, selector) tells."""
    d.execute_script(
        "const sel = arguments[0];"
        "window.quintetDrawn = window.quintetDrawn || {};"
        "window.quintetDrawn[sel] = document.querySelector(sel) !== null;"
        "new MutationObserver((records, observer) => {"
        "  for (const r of records) for (const n of r.addedNodes)"
        "    if (n.nodeType === 1 && (n.matches(sel) || n.querySelector(sel))) {"
        "      window.quintetDrawn[sel] = true; observer.disconnect(); return; }"
        "}).observe(document.body, { childList: true, subtree: true });", selector)


def seen_drawn(d, selector):
    return d.execute_script("return !!(window.quintetDrawn && window.quintetDrawn[arguments[0]]);", selector)


def set_viewport(d, w, h, phone=False, touch=None):
    """A window of w x h; a phone has a touch screen (a coarse pointer, once the page loads) unless
    touch says otherwise."""
    touch = phone if touch is None else touch
    d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                      {"width": w, "height": h, "deviceScaleFactor": 1, "mobile": phone})
    d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5 if touch else 1})


def save_shot(d, path):
    d.execute_script("window.scrollTo(0, 0);")
    d.save_screenshot(path)


def state(d):
    """The game as the page holds it."""
    return d.execute_script("return game;")


def stones(d):
    """The stones shown, in move order."""
    found = d.execute_script(
        "return [...document.querySelectorAll('#stones circle.stone')]"
        ".map(c => [Number(c.dataset.n), Number(c.dataset.x), Number(c.dataset.y)]);")
    return [(x, y) for _, x, y in sorted(found)]


def choose(d, side, value, ms):
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select
    Select(d.find_element(By.ID, side + "-kind")).select_by_value(value)
    field = d.find_element(By.ID, side + "-ms")
    field.clear()
    field.send_keys(str(ms))


def click_point(d, x, y):
    from selenium.webdriver.common.by import By
    d.find_element(By.CSS_SELECTOR, f'#hits rect[data-x="{x}"][data-y="{y}"]').click()


def opening_stones(moves):
    """How many of the game's first moves are the opening's; None when an opening stone comes after
    another move."""
    by = [m["by"] for m in moves]
    opened = next((i for i, b in enumerate(by) if b != "opening"), len(by))
    return None if "opening" in by[opened:] else opened


def person_to_move(d):
    g = state(d)
    return g is not None and not g["thinking"] and (g["over"] or len(g["moves"]) % 2 == 0)


def press_new_game(d, black, white, ms, opening="none"):
    """Chooses the players (a person, or an engine's index with its time a move) and the opening, presses
    New game and waits for the new game; returns the id of the game it replaced."""
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select
    choose(d, "black", black, ms)
    choose(d, "white", white, ms)
    Select(d.find_element(By.ID, "opening")).select_by_value(opening)
    old = d.execute_script("return gameId;")
    d.find_element(By.ID, "new-game").click()
    wait_page(d, lambda: d.execute_script("return gameId;") not in (None, old), STEP_S, "a new game")
    return old


def browser_errors(d):
    """The errors the browser logged, but for the refusals a test asks for (400, 404, 409), which it logs as
    failed loads."""
    import re
    return [e for e in d.get_log("browser") if e["level"] == "SEVERE" and not re.search(r" (400|404|409) ", e["message"])]


def wait_shown(d, what, seconds, why, seen):
    """Waits for the page's state; on a timeout says what it waited for and what it showed last (seen(d))."""
    deadline = time.time() + seconds
    while True:
        value = what()
        if value:
            return value
        if time.time() > deadline:
            fail(f"timed out after {seconds} s waiting for {why}; the page shows {seen(d)}")
        time.sleep(0.03)


def message(d):
    """The message beside the result, when one is shown."""
    from selenium.webdriver.common.by import By
    box = d.find_element(By.ID, "error")
    return box.text if box.is_displayed() else ""


def load_record(d, sgf, seen):
    """Pastes the record into the record box, loads it and waits for the game it makes."""
    from selenium.webdriver.common.by import By
    d.find_element(By.CSS_SELECTOR, "#sgf-box summary").click()
    d.execute_script("document.getElementById('sgf-text').value = arguments[0];", sgf)
    old = d.execute_script("return gameId;")
    d.find_element(By.ID, "sgf-load").click()
    wait_shown(d, lambda: d.execute_script("return gameId;") not in (None, old), 10, "the game from the record", seen)
    d.find_element(By.CSS_SELECTOR, "#sgf-box summary").click()


def record_of(moves, rule):
    """A 15x15 record of the moves ((x, y), Black first) under the rule."""
    return f"(;GM[4]SZ[15]RU[{rule}]" + "".join(
        (";B[" if i % 2 == 0 else ";W[") + chr(97 + x) + chr(97 + y) + "]" for i, (x, y) in enumerate(moves)) + ")"


def on_page(mode, target, engine, chromium, chromedriver, profile_prefix, seen, steps):
    """Opens the served board (mode "board": target is quintet-board, run with the engine) or quintet.html
    (mode "web": target is the file), waits for its first game, runs steps(d) and fails on any error the
    browser logged."""
    proc = None
    if mode == "board":
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "board"))
        from board_processes import start_board
        proc, base, _ = start_board(target, engine)
        url = base + "/"
    else:
        url = "file://" + os.path.abspath(target)
    import shutil
    import tempfile
    profile = tempfile.mkdtemp(prefix=profile_prefix)
    d = new_driver(chromium, chromedriver, profile)
    try:
        set_viewport(d, 1280, 800)
        d.get(url)
        wait_shown(d, lambda: d.execute_script("return typeof gameId !== 'undefined' && gameId !== null;"), 20,
                   "the page to start", seen)
        steps(d)
        severe = browser_errors(d)
        if severe:
            fail(f"the browser logged errors: {severe}")
    finally:
        d.quit()
        shutil.rmtree(profile, ignore_errors=True)
        if proc:
            proc.terminate()
            proc.wait(timeout=10)
