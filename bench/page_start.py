#!/usr/bin/env python3
"""How soon the live page plays after `panelhost serve` starts: the server
started with a scenario, a page connected as soon as it listens, asking for
a picture and for play at once; the times (from the process's start) of
the server listening, the page's first frame, and the first state that
plays past 0 s of flight, with the processor time the server took by then. Repeated RUNS times; prints each run and the
median, with the machine's load average, since the figures follow it.

Usage: page_start.py PANELHOST GAUGES RESOURCES [--scenario FILE] [--runs N]
Not part of `make test`: a measurement, not a check.
"""
import argparse
import json
import os
import re
import statistics
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from page_socket import BINARY, TEXT, PageSocket  # noqa: E402

ap = argparse.ArgumentParser()
ap.add_argument("panelhost")
ap.add_argument("gauges")
ap.add_argument("resources")
ap.add_argument("--scenario", default="")
ap.add_argument("--runs", type=int, default=3)
ap.add_argument("--timeout", type=float, default=120)
args = ap.parse_args()


def cpu_seconds(pid):
    """The processor time the server has taken so far, its threads' and
    the processes it waited for (the flight model runs beside it)."""
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return sum(int(f) for f in fields[11:15]) / os.sysconf("SC_CLK_TCK")


def one_run():
    cmd = [args.panelhost, "serve", "--port", "0", "--modules", args.gauges, "--resources", args.resources]
    if args.scenario:
        cmd += ["--scenario", args.scenario]
    start = time.monotonic()
    server = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        line = ""
        while "open http" not in line:
            line = server.stdout.readline()
            if not line:
                raise SystemExit("serve did not start")
        listening = time.monotonic() - start
        port = int(re.search(r":(\d+)/", line).group(1))
        ws = PageSocket(port, timeout=args.timeout)
        ws.send("view 1024 0")
        ws.send("play")
        first_frame = playing = cpu = None
        deadline = time.monotonic() + args.timeout
        while (playing is None or first_frame is None) and time.monotonic() < deadline:
            for op, payload in ws.take(ws.sock.recv(1 << 20)):
                now = time.monotonic() - start
                if op == BINARY:
                    if first_frame is None:
                        first_frame = now
                    ws.send(f"ack {struct.unpack('<I', payload[:4])[0]}")
                elif op == TEXT and payload.startswith(b'{"type":"state"'):
                    m = json.loads(payload)
                    if m.get("playing") and m.get("time", 0) > 0 and playing is None:
                        playing = now
                        cpu = cpu_seconds(server.pid)
        ws.close()
        return listening, first_frame, playing, cpu
    finally:
        server.terminate()
        server.wait()


rows = []
for i in range(args.runs):
    load = open("/proc/loadavg").read().split()[:3]
    r = one_run()
    rows.append(r)
    print(f"run {i + 1}: listening {r[0]:.2f} s, first frame {r[1]:.2f} s, playing {r[2]:.2f} s, "
          f"the server's processor time by then {r[3]:.2f} s "
          f"(load average {' '.join(load)})" if None not in r else f"run {i + 1}: {r} (load {' '.join(load)})")
done = [r for r in rows if None not in r]
if done:
    med = [statistics.median(c) for c in zip(*done)]
    print(f"median of {len(done)}: listening {med[0]:.2f} s, first frame {med[1]:.2f} s, playing {med[2]:.2f} s, "
          f"processor {med[3]:.2f} s")
