#!/usr/bin/env python3
"""quintet-board against hostile clients, over real sockets.

A chunked body of 50 MB is refused with 413 and the server stays small; too many header
lines, or too many header bytes, get 431; 32 clients sending a byte a second and 200 that
send nothing do not hold up a normal request (it is answered before the first slow client
is cut off), the slow ones get 408 before they have sent their request and the idle ones
are closed; a crowd of connections never holds more than the board's cap open; the server
answers normally afterwards. Then the access token, asked for with --token. What is timed
is an order of events, or a deadline a loaded machine does not reach.

usage: board_http_test.py QUINTET_BOARD PBRAIN_QUINTET
"""
import os
import re
import socket
import sys
import threading
import time

from board_processes import start_board

REQUEST_S = 5     # the board's limit on a request, from its first byte to its last
IDLE_S = 5        # and on a connection waiting for its next request
CONNECTIONS = 128  # open at once
RESIDENT_BOUND_KIB = 32 * 1024
# How much later than its limit the board may act on a loaded machine: only a board that does
# not act at all takes this long.
LATE_S = 30


def fail(text):
    print("FAIL: " + text, flush=True)
    sys.exit(1)


def start(board, engine, *extra):
    proc, base, rest = start_board(board, engine, *extra)
    return proc, int(base.rsplit(":", 1)[1]), rest


def status_line(reply):
    m = re.match(rb"HTTP/1\.1 (\d+)", reply)
    return int(m.group(1)) if m else None


def exchange(port, data, timeout=10):
    """Sends a whole request and returns the status and the reply."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(data)
        reply = b""
        while b"\r\n\r\n" not in reply:
            part = s.recv(65536)
            if not part:
                break
            reply += part
        return status_line(reply), reply


def get(port, path="/api/engines", extra=b""):
    return exchange(port, b"GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n%s\r\n"
                    % (path.encode(), port, extra))


def status_file(pid):
    with open(f"/proc/{pid}/status") as f:
        return f.read()


def kib(pid, field):
    return int(re.search(field + r":\s+(\d+)", status_file(pid)).group(1))


def open_sockets(pid):
    n = 0
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            n += os.readlink(f"/proc/{pid}/fd/{fd}").startswith("socket:")
        except OSError:
            pass
    return n


def chunked_body(port, pid):
    """50 MB as chunks of 64 KiB: refused at 64 KiB, not read to the end into memory."""
    s = socket.create_connection(("127.0.0.1", port), timeout=20)
    s.sendall(b"POST /api/games HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/json\r\n"
              b"Transfer-Encoding: chunked\r\n\r\n" % port)
    chunk = b"10000\r\n" + b" " * 0x10000 + b"\r\n"
    sent = [0]

    def send():
        try:
            while sent[0] < 50_000_000:
                s.sendall(chunk)
                sent[0] += 0x10000
        except OSError:
            pass

    sender = threading.Thread(target=send)
    sender.start()
    reply = b""
    try:
        while b"\r\n\r\n" not in reply:
            part = s.recv(65536)
            if not part:
                break
            reply += part
    except OSError:
        pass
    sender.join(30)
    s.close()
    peak = kib(pid, "VmHWM")
    print(f"chunked body: {status_line(reply)} after {sent[0] >> 20} MiB sent, peak resident size {peak} KiB")
    if status_line(reply) != 413:
        fail(f"a chunked body of 50 MB: {reply[:200]!r}")
    if peak > RESIDENT_BOUND_KIB:
        fail(f"the server grew to {peak} KiB reading a refused chunked body")


def headers(port):
    cases = [
        ("10,000 header lines", b"".join(b"X-A%d: b\r\n" % i for i in range(10000))),
        ("150 short header lines (under the byte limit)", b"".join(b"X-%d: b\r\n" % i for i in range(150))),
        ("one header of 10 KB", b"X-Big: " + b"b" * 10000 + b"\r\n"),
    ]
    for name, extra in cases:
        status, reply = get(port, extra=extra)
        print(f"{name}: {status}")
        if status != 431:
            fail(f"{name}: {reply[:200]!r}")
    status, _ = get(port, "/" + "a" * 9000)
    if status != 414:
        fail(f"a URL of 9000 bytes: {status}")


def slow_and_idle(port):
    """32 clients at a byte a second and 200 silent ones; a normal request meanwhile."""
    request = b"GET /api/engines HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % port
    idle = [socket.create_connection(("127.0.0.1", port)) for _ in range(200)]
    slow_results = []

    # Each slow client: (its answer, when it came, how long after its first byte). A request of
    # a byte a second takes as many seconds as it has bytes, far longer than the board's limit.
    def slow():
        s = socket.create_connection(("127.0.0.1", port))
        started = time.monotonic()
        try:
            for b in request:
                s.send(bytes([b]))
                s.settimeout(1)
                try:
                    reply = s.recv(200)
                    now = time.monotonic()
                    slow_results.append((status_line(reply), now, now - started))
                    return
                except socket.timeout:
                    pass
            now = time.monotonic()
            slow_results.append(("finished sending", now, now - started))
        except OSError as e:
            now = time.monotonic()
            slow_results.append((f"{e.__class__.__name__}", now, now - started))
        finally:
            s.close()

    threads = [threading.Thread(target=slow) for _ in range(32)]
    for t in threads:
        t.start()
    time.sleep(1.5)
    started = time.monotonic()
    status, _ = get(port)
    answered = time.monotonic()
    print(f"a normal request among 32 slow and 200 idle connections: {status} in {(answered - started) * 1000:.0f} ms")
    if status != 200:
        fail(f"the normal request got {status}")
    for t in threads:
        t.join(len(request) + LATE_S)
    cut_off = [r for r in slow_results if r[0] == 408]
    print(f"slow clients: {len(slow_results)} answered, {len(cut_off)} with 408, "
          f"the last after {max(r[2] for r in slow_results):.1f} s")
    if len(slow_results) != 32 or len(cut_off) != 32:
        fail(f"slow clients not cut off with 408 before they had sent their request: {slow_results}")
    # A board that served one connection at a time would answer the normal request only once
    # the slow ones ahead of it were cut off.
    first_cut = min(r[1] for r in cut_off)
    if answered > first_cut:
        fail(f"the normal request was answered {answered - first_cut:.1f} s after the first slow client was cut off")
    # The silent ones are closed by then, or soon: the ones over the cap at once, the rest
    # when they have been idle too long.
    deadline = time.monotonic() + IDLE_S + LATE_S
    still_open = idle
    while still_open and time.monotonic() < deadline:
        for s in still_open:
            s.setblocking(False)
        left = []
        for s in still_open:
            try:
                if s.recv(1) != b"":
                    fail("an idle connection got data")
            except BlockingIOError:
                left.append(s)
            except OSError:
                pass
        still_open = left
        time.sleep(0.1)
    print(f"idle connections: {200 - len(still_open)} of 200 closed by the server")
    if still_open:
        fail(f"{len(still_open)} idle connections still open {IDLE_S + LATE_S} s after the slow ones were cut off")
    for s in idle:
        s.close()


def crowd(port, pid):
    """300 connections at once: the board keeps at most its cap of them open. It has taken in all
    of them once it has closed all but its cap; it is watched until then."""
    conns = [socket.create_connection(("127.0.0.1", port)) for _ in range(300)]
    for s in conns:
        s.setblocking(False)

    def closed_by_server(s):
        try:
            return s.recv(1) == b""
        except BlockingIOError:
            return False
        except OSError:
            return True
    held, most = 0, 0
    deadline = time.monotonic() + LATE_S
    while time.monotonic() < deadline:
        held = open_sockets(pid)
        most = max(most, held)
        if sum(closed_by_server(s) for s in conns) >= 300 - CONNECTIONS:
            break
        time.sleep(0.05)
    held = open_sockets(pid)
    most = max(most, held)
    closed = sum(closed_by_server(s) for s in conns)
    print(f"300 connections: the server closed {closed} and held at most {most} sockets")
    for s in conns:
        s.close()
    if closed < 300 - CONNECTIONS:
        fail(f"the server closed {closed} of 300 connections in {LATE_S} s, keeping more than its cap of {CONNECTIONS}")
    if most > CONNECTIONS + 2:  # the listener, and one just taken in before the oldest goes
        fail(f"the server held {most} sockets open, over its cap of {CONNECTIONS}")


def token(board, engine):
    proc, port, query = start(board, engine, "--token")
    try:
        m = re.fullmatch(r"\?token=([0-9a-f]{32})", query)
        if not m:
            fail(f"with --token the address must carry a token of 128 bits: {query!r}")
        secret = m.group(1).encode()
        wrong = secret[::-1]
        # Wrong in its last character only: a comparison that stops short of the end lets it in.
        last = secret[:-1] + (b"0" if secret[-1:] != b"0" else b"1")
        checks = [
            ("no token", get(port)[0], 403),
            ("a wrong token", get(port, extra=b"X-Quintet-Token: " + wrong + b"\r\n")[0], 403),
            ("a token wrong in its last character", get(port, extra=b"X-Quintet-Token: " + last + b"\r\n")[0], 403),
            ("the page with that token", get(port, "/?token=" + last.decode())[0], 403),
            ("the token", get(port, extra=b"X-Quintet-Token: " + secret + b"\r\n")[0], 200),
            ("the page without it", get(port, "/")[0], 403),
        ]
        status, reply = get(port, "/?token=" + secret.decode())
        cookie = re.search(rb"Set-Cookie: ([^;\r]+)", reply)
        checks.append(("the first load", status, 303))
        if cookie:
            checks.append(("the cookie it sets", get(port, extra=b"Cookie: " + cookie.group(1) + b"\r\n")[0], 200))
        else:
            fail(f"the first load set no cookie: {reply!r}")
        for name, got, wanted in checks:
            print(f"token: {name}: {got}")
            if got != wanted:
                fail(f"token: {name}: {got}, not {wanted}")
    finally:
        proc.terminate()
        proc.wait(10)


def main():
    board, engine = sys.argv[1], sys.argv[2]
    proc, port, _ = start(board, engine)
    try:
        with open(board, "rb") as f:
            sanitized = b"__asan_init" in f.read()
        if sanitized:
            print("resident size not checked: the board is built with AddressSanitizer")
        else:
            chunked_body(port, proc.pid)
        headers(port)
        slow_and_idle(port)
        crowd(port, proc.pid)
        status, _ = get(port)
        if status != 200:
            fail(f"the board does not answer normally afterwards: {status}")
        print("afterwards: a normal request gets 200")
        if proc.poll() is not None:
            fail("the board exited")
    finally:
        proc.terminate()
        proc.wait(10)
    token(board, engine)
    print("board_http: all checks passed")


if __name__ == "__main__":
    main()
