#!/usr/bin/python3
"""Writes panelhost's man page from its own help texts.

    man_page.py PANELHOST OUT.1

The page holds `panelhost --help` and, for every command it names, what
`panelhost help COMMAND` says (where the program has such help), so that
the page never says other than the program. The date is left out, so the
page of one build is the same file every time.
"""
import re
import subprocess
import sys


def run(host, *args):
    r = subprocess.run([host, *args], capture_output=True, text=True)
    return r.returncode, r.stdout if r.stdout else r.stderr


def roff_text(text):
    """Preformatted lines: backslashes doubled, a leading dot or quote kept literal."""
    out = []
    for line in text.rstrip("\n").split("\n"):
        line = line.replace("\\", "\\e")
        if line.startswith((".", "'")):
            line = "\\&" + line
        out.append(line)
    return "\n".join(out)


def main():
    host, out = sys.argv[1], sys.argv[2]
    rc, usage = run(host, "--help")
    if rc != 0:
        raise SystemExit(f"man_page: {host} --help exits {rc}")
    rc, version = run(host, "--version")
    version = version.strip() if rc == 0 else "panelhost"
    commands = []
    names = re.findall(r"panelhost (?:help )?([a-z][a-z-]+)\b", usage)
    names += re.findall(r"(?m)^  ([a-z][a-z-]+)  ", usage.partition("Commands:")[2].partition("\n\n")[0])
    for m in names:
        if m not in commands and m != "help":
            commands.append(m)
    sections = []
    for c in commands:
        rc, text = run(host, "help", c)
        if rc == 0 and text.strip() and text != usage:
            sections.append((c, text))
    page = [
        f'.TH PANELHOST 1 "" "{version}" "User Commands"',
        ".SH NAME",
        "panelhost \\- the stand-in for Flight Simulator 2004 that loads, draws and clicks the panel's gauge modules",
        ".SH SYNOPSIS",
        ".nf",
        roff_text(usage),
        ".fi",
    ]
    if sections:
        page.append(".SH COMMANDS")
        for c, text in sections:
            page += [f".SS {c}", ".nf", roff_text(text), ".fi"]
    page += [
        ".SH FILES",
        "Everything is found from the folder of the program:",
        ".TP",
        ".I ../lib/panelhost/gauges/",
        "the gauge modules (Kestrum, Navrel, Chronel)",
        ".TP",
        ".I ../share/panelhost/resources/",
        "their bitmaps, by module and id",
        ".TP",
        ".I ../share/panelhost/panels/default/panel.cfg",
        "the default panel",
        ".TP",
        ".I ../share/doc/panelhost/gauges/index.html",
        "a page per gauge",
    ]
    with open(out, "w") as f:
        f.write("\n".join(page) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
