"""Game records for the browser tests: an SGF text's game tree read into its moves, to check a
record the page or the server wrote against the game on show. Only what the board writes is
read: one game tree, B and W moves with the x letter first ('a' = 0, 'A' = 26)."""
import re

TOKEN = re.compile(r"\(|\)|;|([A-Z]+)((?:\s*\[(?:[^\]\\]|\\.)*\])+)")


def point(value):
    """The board point of an SGF move value such as 'hh'."""
    letter = lambda c: ord(c) - ord("a") if c.islower() else 26 + ord(c) - ord("A")
    return letter(value[0]), letter(value[1])


def tree(text):
    """The nodes of a record after its root as [(point, parent)], parent an index or -1 for the first
    node of a line from the start, in the order SGF has them (a branch's main line first). A node
    without a move (the empty node that ends a main line with variations after it) has the point
    None."""
    nodes = []
    stack = []  # the node before each open bracket
    last = None  # None before the root
    for m in TOKEN.finditer(text):
        token = m.group(0)
        if token == "(":
            stack.append(last)
        elif token == ")":
            last = stack.pop()
        elif token == ";":
            if last is None:
                last = -1  # the root
                continue
            nodes.append([None, last])
            last = len(nodes) - 1
        elif m.group(1) in ("B", "W") and last is not None and last >= 0:
            value = re.match(r"\s*\[([^\]]*)\]", m.group(2)).group(1)
            nodes[last][0] = point(value)
    return [tuple(n) for n in nodes]


def main_line(text):
    """The points of the main line: from the start, each node's first continuation, up to its end
    (an empty node ends it)."""
    line, last = [], -1
    for i, (p, parent) in enumerate(tree(text)):
        if parent != last:
            continue
        if p is None:
            break
        line.append(p)
        last = i
    return line


def lines(text):
    """Every line of the record from the start to the end of a branch, as lists of points."""
    nodes = tree(text)
    has_child = {parent for _, parent in nodes}
    out = []
    for i, (p, _) in enumerate(nodes):
        if i in has_child:
            continue
        path, n = [], i
        while n != -1:
            if nodes[n][0] is not None:
                path.append(nodes[n][0])
            n = nodes[n][1]
        out.append(path[::-1])
    return out
