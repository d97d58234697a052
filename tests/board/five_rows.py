"""Five in a row as the tests check what the board and its page show: by a few lines of their own,
sharing nothing with the referees they check."""


def five_at(stones):
    """True when the last of the stones (Black first, colours alternating) makes five or more in a row
    of its colour."""
    colour = {(x, y): i % 2 for i, (x, y) in enumerate(stones)}
    x, y = stones[-1]
    c = colour[(x, y)]
    for dx, dy in ((1, 0), (0, 1), (1, 1), (1, -1)):
        n = 1
        for s in (1, -1):
            k = 1
            while colour.get((x + s * k * dx, y + s * k * dy)) == c:
                n += 1
                k += 1
        if n >= 5:
            return True
    return False
