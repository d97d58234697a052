"""The board's process for its tests: starting it, and what they read of the process table (its engines)."""
import os
import re
import subprocess
import sys
import time


def start_board(board, engine, *extra):
    """Starts quintet-board on a free port; returns the process, its address (http://127.0.0.1:PORT) and
    what the address it printed carries after the slash (?token=... with --token). Fails the test when it
    prints no address."""
    proc = subprocess.Popen([board, "--port", "0", "--engine", engine, *extra], stdout=subprocess.PIPE, text=True)
    deadline = time.time() + 20
    while time.time() < deadline:
        line = proc.stdout.readline()
        m = re.match(r"quintet-board: open (http://127\.0\.0\.1:\d+)/(\S*)", line)
        if m:
            return proc, m.group(1), m.group(2)
        if not line and proc.poll() is not None:
            break
    proc.kill()
    print("FAIL: quintet-board did not print the address to open", flush=True)
    sys.exit(1)


def children(pid):
    """The running child processes of `pid` (zombies count as gone), as ints."""
    found = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/children") as f:
                found += [int(p) for p in f.read().split()]
        except FileNotFoundError:
            pass  # a thread that ended between the listing and the read started nothing that lives on
    alive = []
    for p in found:
        try:
            with open(f"/proc/{p}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            if state not in "ZX":
                alive.append(p)
        except FileNotFoundError:
            pass
    return alive
