#!/usr/bin/env python3
"""No page can stall `panelhost serve`: a flood of log lines is bounded and
a page joining after it is told how many were left out; a page that reads
its replies is never dropped for other pages' traffic; silent pages give
their places up; idle connections past the descriptor limit neither stop
new pages nor make the server spin; one Host header only; a tall panel's
view is refused by the pixel bound.

Usage: serve_bounds.py PANELHOST GAUGES RESOURCES
"""
import os
import re
import resource
import select
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from page_socket import PageSocket, http_exchange  # noqa: E402

panelhost, gauges, resources = sys.argv[1:4]
common = ["--modules", gauges, "--resources", resources]
failed = False


def fail(text):
    global failed
    print("FAIL:", text)
    failed = True


def start(args, files=None):
    """panelhost serve on a free port; its process and port."""
    def limit():
        if files:
            resource.setrlimit(resource.RLIMIT_NOFILE, (files, files))
    p = subprocess.Popen([panelhost, "serve", "--port", "0"] + common + args, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, preexec_fn=limit, text=True)
    line = ""
    while "open http" not in line:
        line = p.stdout.readline()
        if not line:
            raise SystemExit("serve did not start: " + p.stderr.read())
    return p, int(re.search(r":(\d+)/", line).group(1))


def stop(p):
    p.terminate()
    p.wait(timeout=60)


def http(port, head, wait=60):
    return http_exchange(port, head, wait).decode(errors="replace")


class Page(PageSocket):
    """A WebSocket client speaking the page's protocol, just enough."""

    def read(self, wait=0.0):
        """Every whole message that has come (waiting up to `wait` s for one):
        a list of (opcode, payload); pings are answered."""
        out = []
        deadline = time.monotonic() + wait
        while True:
            r, _, _ = select.select([self.sock], [], [], max(0.0, deadline - time.monotonic()) if not out else 0)
            chunk = b""
            if r:
                try:
                    chunk = self.sock.recv(1 << 20)
                except OSError:
                    chunk = b""
                if not chunk:
                    self.closed_reason = self.closed_reason or ""
                    return out + self.take()
            out += self.take(chunk)
            if not r or time.monotonic() >= deadline:
                return out


def texts(messages):
    return [p.decode() for op, p in messages if op == 1]


def frames(messages):
    return [struct.unpack("<I", p[:4])[0] for op, p in messages if op == 2]


tmp = tempfile.mkdtemp()

# One Host header, exactly.
p, port = start(["--scenario", "none"])
reply = http(port, f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\n\r\n")
if not reply.startswith("HTTP/1.1 400"):
    fail("two Host headers: " + reply.splitlines()[0])
reply = http(port, f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\n\r\n")
if not reply.startswith("HTTP/1.1 200"):
    fail("one Host header: " + reply.splitlines()[0])

# A flood of log lines from one page: a page that joins later gets the
# newest lines only, and how many were left out.
flood = Page(port)
flood.read(5)
for i in range(6000):
    flood.send(f"pin 61 {i % 200}")
    if i % 500 == 0:
        flood.read()
flood.send("unpin 61")
deadline = time.monotonic() + 120
mine = ""
while '"unpin 61"' not in mine and time.monotonic() < deadline and flood.closed_reason is None:
    mine = "".join(texts(flood.read(0.5)))
late = Page(port)
got = []
deadline = time.monotonic() + 60
while not any(t.startswith('{"type":"log"') for t in got) and time.monotonic() < deadline:
    got += texts(late.read(0.5))
logs = [t for t in got if t.startswith('{"type":"log"')]
first = logs[0] if logs else ""
m = re.search(r'"left_out":(\d+)', first)
if not m or int(m.group(1)) < 4000:
    fail("the page that joined after the flood was not told of the left-out lines: " + first[:200])
lines = first.count('"pin 61 to')
if lines > 2000:
    fail(f"the page that joined after the flood got {lines} lines")
if p.poll() is not None:
    fail("the server ended under the flood")
flood.close()
late.close()

# Silent pages: pages that never speak hold every place at first, and give
# them up within seconds.
silent = [Page(port) for _ in range(16)]
refused = Page(port)
if refused.status != 503:
    fail(f"a seventeenth page was let in beside sixteen ({refused.status})")
refused.close()
deadline = time.monotonic() + 90
while time.monotonic() < deadline:
    newcomer = Page(port)
    if newcomer.status == 101:
        break
    newcomer.close()
    time.sleep(1)
else:
    fail("silent pages held every place for 90 s")
for s in silent:
    s.close()
newcomer.close()
stop(p)

# A page that had nothing to say while nothing moved keeps its place when
# the next frame comes, acknowledged a moment later: a frame is waited for
# from when it was sent.
p, port = start(["--scenario", "none"])
quiet = Page(port)
quiet.read(5)
quiet.send("view 640 0")
for number in frames(quiet.read(3)):
    quiet.send(f"ack {number}")
quiet_until = time.monotonic() + 12
while time.monotonic() < quiet_until:  # nothing moves: the page says nothing but answers pings
    for number in frames(quiet.read(0.5)):
        quiet.send(f"ack {number}")
other = Page(port)
other.read(5)
other.send("pin 61 120")
time.sleep(2.5)  # the page busy elsewhere: the frame waits in its socket
for number in frames(quiet.read(1)):
    quiet.send(f"ack {number}")
quiet.read(2)
if quiet.closed_reason is not None:
    fail("a page quiet while nothing moved was dropped when a frame came: " + quiet.closed_reason)
quiet.close()
other.close()
stop(p)

# A page that reads its replies and acknowledges its frames is not dropped
# while two others send as fast as they can, even when it looks away for a
# while (a browser busy decoding): what waits for it is what is so now,
# not every message that came meanwhile.
p, port = start([])
reader = Page(port, small_buffer=True)
reader.read(5)
reader.send("view 1280 0")
reader.send("play")
floods = [Page(port), Page(port)]
seen = []
for round in range(60):
    for f in floods:
        for i in range(25):
            f.send(f"pin 61 {round * 25 + i}")
        f.read()
    if 20 <= round < 40:
        time.sleep(0.1)  # the reader reads nothing for two seconds
        continue
    for number in frames(reader.read(0.05)):
        seen.append(number)
        reader.send(f"ack {number}")
if reader.closed_reason is not None:
    fail("the page that read its replies was dropped: " + reader.closed_reason)
# How many frames come in these six seconds depends on the machine's
# speed (a sanitizer build on a loaded machine draws few): the page must
# keep getting them, not get a set number.
if not seen:
    fail("the page that read its replies got no frame while others flooded")
stop(p)

# Seeks far into an hour's flight, which compute most of it ahead of the
# picture, while a second page plays: the worker carries them out in
# slices, so the second page's frames keep coming, and the seeks land.
long_flight = os.path.join(tmp, "long.scenario")
with open(long_flight, "w") as f:
    f.write("panelhost-scenario 1\ntitle Long\nstart 38.5494 -97.7352 3000 90\n"
            "at 0:00 master on ; rpm 2400 ; speed 110 rate 4\nat 0:30 heading 180 right\n"
            "at 30:00 heading 90 left\nat 1:00:00 end\n")
p, port = start(["--scenario", long_flight])
watcher = Page(port)
watcher.read(5)
watcher.send("view 480 0")
watcher.send("play")
seeker = Page(port)
seeker.read(5)
for t in (3000, 1200, 3540):
    seeker.send(f"seek {t}")
arrivals = [time.monotonic()]
landed = None
deadline = time.monotonic() + 600
while landed is None and time.monotonic() < deadline and watcher.closed_reason is None:
    for number in frames(got := watcher.read(0.05)):
        arrivals.append(time.monotonic())
        watcher.send(f"ack {number}")
    for text in texts(got) + texts(seeker.read()):
        m = re.search(r'"type":"state","time":([0-9.]+)', text)
        if m and float(m.group(1)) >= 3540:
            landed = time.monotonic()
gap = max(b - a for a, b in zip(arrivals, arrivals[1:] + [time.monotonic()]))
if landed is None:
    fail("a seek to 59:00 of an hour's flight did not land within 600 s")
elif gap > 10:
    fail(f"while the seeks ran ({landed - arrivals[0]:.1f} s) the playing page got no frame for {gap:.1f} s")
else:
    print(f"seeks to 59:00 landed in {landed - arrivals[0]:.1f} s; the playing page's longest wait for a frame: {gap:.2f} s")
watcher.close()
seeker.close()
stop(p)

# Idle connections past the descriptor limit: new pages are served, the
# server does not spin.
p, port = start(["--scenario", "none"], files=256)
idle = []
for _ in range(400):
    try:
        idle.append(socket.create_connection(("127.0.0.1", port), timeout=5))
    except OSError:
        break
time.sleep(0.5)
ticks = lambda: sum(int(v) for v in open(f"/proc/{p.pid}/stat").read().rsplit(")", 1)[1].split()[11:13])
before = ticks()
time.sleep(3)
spent = (ticks() - before) / os.sysconf("SC_CLK_TCK")
if spent > 0.3:
    fail(f"with {len(idle)} idle connections the server used {spent:.1f} s of CPU in 3 s")
# Served at once: the idle connections would hold the old server for 30 s.
try:
    reply = http(port, f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\n\r\n", wait=15)
except OSError as e:
    reply = str(e)
if not reply.startswith("HTTP/1.1 200"):
    fail(f"with {len(idle)} idle connections a new request got: {reply[:80]!r}")
page = Page(port)
if page.status != 101:
    fail(f"with {len(idle)} idle connections a new page was refused ({page.status})")
for s in idle:
    s.close()
page.close()
stop(p)

# A tall panel: the view that would pass the screen's pixel bound is refused.
panel = os.path.join(tmp, "tall.cfg")
with open(panel, "w") as f:
    f.write("[Window Titles]\nWindow00=M\n[Window00]\nsize_mm=100,2000\ngauge00=Kestrum!Asi, 0, 0, 100\n")
p, port = start([panel, "--scenario", "none"])
page = Page(port)
page.read(5)
page.send("view 8192 0")
# Read until the refusal comes: the page's first messages may still be arriving.
got, deadline = [], time.monotonic() + 60
while time.monotonic() < deadline and page.closed_reason is None and not any("above the 67108864 (8192 x 8192)" in t for t in got):
    got += texts(page.read(deadline - time.monotonic()))
if not any("above the 67108864 (8192 x 8192)" in t for t in got):
    fail("a tall panel's 8192-wide view: " + repr(got)[:300])
page.close()
stop(p)
out = subprocess.run([panelhost, "render", panel] + common + ["--width", "8192", "--out", os.path.join(tmp, "t.png")],
                     capture_output=True, text=True)
if out.returncode != 2 or "above the 67108864" not in out.stderr or os.path.exists(os.path.join(tmp, "t.png")):
    fail(f"render --width 8192 of a tall panel: {out.returncode} {out.stderr}")

if not failed:
    print("serve bounds: all cases pass")
sys.exit(1 if failed else 0)
