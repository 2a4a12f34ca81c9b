#!/usr/bin/env python3
"""A long soak of `panelhost serve`: two pages for SECONDS (an hour by
default) on one server, one seeking, clicking and turning knobs while the
flight plays, the other flooding pins and failures in bursts; besides them
a page that comes, asks for a picture and goes, and the page's files asked
for over HTTP, every few seconds. Both pages read everything and
acknowledge their frames (at most ACK_RATE a second each, so that the soak
does not take a machine's whole processor).

Every minute it writes a line: the server's resident memory, the frames
each page got, seeks, messages, pages and files served and any that were
not. At the end: memory at the start (after the first minute) and at the
end, the largest, and whether every page was served. Exit status 1 when a
page was refused, dropped or got no frame, or the server ended.

Usage: soak_serve.py PANELHOST GAUGES RESOURCES [--seconds N] [--scenario FILE]
       [--panel FILE] [--log FILE]
Not part of `make test`: it runs for an hour.
"""
import argparse
import os
import random
import re
import select
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from page_socket import BINARY, TEXT, PageSocket, http_exchange  # noqa: E402

ap = argparse.ArgumentParser()
ap.add_argument("panelhost")
ap.add_argument("gauges")
ap.add_argument("resources")
ap.add_argument("--seconds", type=float, default=3600)
ap.add_argument("--scenario", default="")
ap.add_argument("--panel", default="", help="the panel.cfg (the default panel beside the program by default)")
ap.add_argument("--log", default="")
ap.add_argument("--ack-rate", type=float, default=12)
args = ap.parse_args()

out = open(args.log, "a") if args.log else sys.stdout


def say(text):
    out.write(time.strftime("%H:%M:%S ") + text + "\n")
    out.flush()


cmd = [args.panelhost, "serve"] + ([args.panel] if args.panel else []) + ["--port", "0", "--modules", args.gauges, "--resources", args.resources]
if args.scenario:
    cmd += ["--scenario", args.scenario]
server = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
line = ""
while "open http" not in line:
    line = server.stdout.readline()
    if not line:
        raise SystemExit("serve did not start")
port = int(re.search(r":(\d+)/", line).group(1))


def rss_kb():
    try:
        for row in open(f"/proc/{server.pid}/status"):
            if row.startswith("VmRSS:"):
                return int(row.split()[1])
    except OSError:
        pass
    return 0


class Page:
    """A page speaking the page's protocol over a PageSocket."""

    def __init__(self, name, width):
        self.name, self.width = name, width
        self.frames = self.messages = self.sent = self.errors = 0
        self.closed = None
        self.last_error = ""
        self.screen = None
        self.ws = PageSocket(port, timeout=30)
        self.s = self.ws.sock
        self.status = self.ws.status
        self.s.setblocking(False)
        self.unacked = []
        self.acked_at = 0.0
        if self.status == 101:
            self.send(f"view {width} 0")

    def send(self, text):
        self.sent += 1
        try:
            self.ws.send(text)
        except OSError as e:
            self.closed = self.closed or f"send failed: {e}"

    def pump(self):
        """Reads what came; answers pings; acknowledges the newest frame at
        most ack-rate times a second."""
        got = []
        try:
            while True:
                chunk = self.s.recv(1 << 20)
                if not chunk:
                    self.closed = self.closed or "the server closed the connection"
                    break
                got += self.ws.take(chunk)
        except BlockingIOError:
            pass
        except OSError as e:
            self.closed = self.closed or str(e)
        try:
            got += self.ws.take()
        except OSError as e:
            self.closed = self.closed or f"send failed: {e}"
        if self.ws.closed_reason is not None:
            self.closed = self.closed or ("closed: " + self.ws.closed_reason)
        for op, payload in got:
            if op == BINARY:
                self.frames += 1
                self.unacked.append(struct.unpack("<I", payload[:4])[0])
            elif op == TEXT:
                self.messages += 1
                if payload.startswith(b'{"type":"error"'):
                    self.errors += 1
                    self.last_error = payload.decode(errors="replace")[:160]
                elif payload.startswith(b'{"type":"hello"') and not self.screen:
                    m = re.search(rb'"screen":\[([0-9.]+),([0-9.]+)\]', payload)
                    if m:
                        self.screen = (float(m.group(1)), float(m.group(2)))
        now = time.monotonic()
        if self.unacked and now - self.acked_at >= 1 / args.ack_rate:
            self.send(f"ack {max(self.unacked)}")
            self.unacked.clear()
            self.acked_at = now

    def close(self):
        self.ws.close()


def http_get(path):
    try:
        reply = http_exchange(port, f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\n\r\n", 30)
        return reply.startswith(b"HTTP/1.1 200")
    except OSError:
        return False


rng = random.Random(25)
player = Page("player", 1024)
flooder = Page("flooder", 800)
pages = [player, flooder]
for p in pages:
    if p.status != 101:
        raise SystemExit(f"page {p.name} refused: {p.status}")
player.send("play")
counts = {"seeks": 0, "clicks": 0, "floods": 0, "visits": 0, "visits_failed": 0, "files": 0, "files_failed": 0}
end_time = None
try:
    end_time = float(re.search(r"end (\S+)", open(args.scenario).read()).group(1)) if args.scenario else None
except (OSError, AttributeError, ValueError):
    end_time = None
flight_end = end_time or 360.0
start = time.monotonic()
next_seek = next_click = next_flood = next_visit = next_report = start
rss_first = None
rss_max = 0
problems = []
say(f"soak of {args.seconds:.0f} s on port {port}, server pid {server.pid}")
while time.monotonic() - start < args.seconds:
    now = time.monotonic()
    socks = [p.s for p in pages if p.closed is None]
    select.select(socks, [], [], 0.02)
    for p in pages:
        if p.closed is None:
            p.pump()
    if server.poll() is not None:
        problems.append(f"the server ended with status {server.returncode}")
        break
    for p in pages:
        if p.closed is not None:
            problems.append(f"page {p.name} was dropped: {p.closed}")
    if problems:
        break
    if now >= next_seek:
        player.send(f"seek {rng.uniform(0, flight_end):.2f}")
        if rng.random() < 0.3:
            player.send("play")
        counts["seeks"] += 1
        next_seek = now + rng.uniform(0.5, 4)
    if now >= next_click:
        w, h = player.screen or (1024, 768)
        x, y = rng.uniform(0, w), rng.uniform(0, h)
        kind = rng.random()
        if kind < 0.6:
            player.send(f"press {x:.1f} {y:.1f}")
            player.send("release")
        else:
            player.send(f"wheel {x:.1f} {y:.1f} {rng.choice([-3, -1, 1, 2])}")
        counts["clicks"] += 1
        next_click = now + rng.uniform(0.2, 1.5)
    if now >= next_flood:
        # A burst: a few hundred messages as fast as they go.
        for i in range(rng.randint(100, 400)):
            flooder.send(f"pin 61 {rng.uniform(0, 200):.1f}" if i % 3 else f"fail {rng.choice([6, 20, 21])} {i % 2}")
        flooder.send("unpin 61")
        counts["floods"] += 1
        next_flood = now + rng.uniform(5, 20)
    if now >= next_visit:
        # A page that comes, gets a picture and goes; and the page's files.
        v = Page("visitor", 640)
        got = v.status == 101
        deadline = time.monotonic() + 30
        while got and v.frames == 0 and v.closed is None and time.monotonic() < deadline:
            select.select([v.s], [], [], 0.05)
            v.pump()
            for p in pages:
                p.pump()
        counts["visits"] += 1
        if not got or v.frames == 0:
            counts["visits_failed"] += 1
            problems.append(f"a visiting page was not served (status {v.status}, {v.closed or 'no frame in 30 s'})")
        v.close()
        for path in ("/", "/app.js", "/style.css"):
            counts["files"] += 1
            if not http_get(path):
                counts["files_failed"] += 1
                problems.append(f"GET {path} failed")
        next_visit = now + 5
    if now >= next_report:
        rss = rss_kb()
        rss_max = max(rss_max, rss)
        if rss_first is None and now - start >= 60:
            rss_first = rss
        say(f"t={now - start:6.0f}s rss={rss / 1024:.1f}MB frames player={player.frames} flooder={flooder.frames} "
            f"sent player={player.sent} flooder={flooder.sent} " + " ".join(f"{k}={v}" for k, v in counts.items()))
        next_report = now + 60
rss_end = rss_kb()
for p in pages:
    if p.frames == 0:
        problems.append(f"page {p.name} got no frame")
say(f"end after {time.monotonic() - start:.0f} s: rss first minute {((rss_first or rss_end) / 1024):.1f} MB, "
    f"end {rss_end / 1024:.1f} MB, largest {max(rss_max, rss_end) / 1024:.1f} MB; frames player={player.frames} "
    f"flooder={flooder.frames}; " + " ".join(f"{k}={v}" for k, v in counts.items()) +
    f"; error replies player={player.errors} flooder={flooder.errors}")
for p in pages:
    if p.last_error:
        say(f"last error reply to {p.name}: {p.last_error}")
for p in pages:
    p.close()
server.terminate()
try:
    server.wait(timeout=60)
except subprocess.TimeoutExpired:
    server.kill()
    problems.append("the server did not end within 60 s of SIGTERM")
if problems:
    for text in problems:
        say("PROBLEM: " + text)
    sys.exit(1)
say("every page served")
