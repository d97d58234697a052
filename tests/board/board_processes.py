"""What the board's tests read of the process table: its engine processes."""
import os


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
