#!/usr/bin/python3
"""Packs the release: dist/panel-gauges-VERSION.zip.

    dist.py --version-file BUILD/version/build_version.txt --modules BUILD/gauges
            --pages DIR --install INSTALL.md --out DIR

The zip holds one folder, panel-gauges-VERSION/, with the three .gau files,
panelhost.exe (with --host: `panelhost.exe check panel.cfg` there checks a
panel against the modules beside it), INSTALL.md, the gauge pages (pages/), VERSION (the version and the commit
built from) and SHA256SUMS over every other file, for `sha256sum -c`.

The same inputs give the same zip byte for byte: the files are stored in
the order of their names, each dated at the commit's time (1980-01-01, the
first date a zip holds, outside a checkout), with mode 0644 and no extra
fields, compressed at one fixed level.
"""
import argparse
import hashlib
import os
import sys
import time
import zipfile

MODULES = ["Kestrum.gau", "Navrel.gau", "Chronel.gau"]
ZIP_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC


def read_version(path):
    with open(path) as f:
        fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    for key in ("VERSION", "BUILD", "COMMIT", "COMMIT_TIME", "DIRTY"):
        if key not in fields:
            raise SystemExit(f"dist: {path} has no {key}; build the modules again")
    return fields


def gather(args):
    """{name in the folder: bytes}"""
    files = {}
    for m in MODULES:
        path = os.path.join(args.modules, m)
        if not os.path.isfile(path):
            raise SystemExit(f"dist: {path} is missing; build the win32 modules first (make win32)")
        with open(path, "rb") as f:
            files[m] = f.read()
    with open(args.install, "rb") as f:
        files["INSTALL.md"] = f.read()
    if args.host:
        with open(args.host, "rb") as f:
            files["panelhost.exe"] = f.read()
    if not os.path.isdir(args.pages):
        raise SystemExit(f"dist: {args.pages} is missing; generate the gauge pages first")
    for root, dirs, names in os.walk(args.pages):
        dirs.sort()
        for n in sorted(names):
            full = os.path.join(root, n)
            rel = os.path.relpath(full, args.pages).replace(os.sep, "/")
            with open(full, "rb") as f:
                files["pages/" + rel] = f.read()
    return files


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--version-file", required=True)
    p.add_argument("--modules", required=True)
    p.add_argument("--pages", required=True)
    p.add_argument("--install", required=True)
    p.add_argument("--host", help="panelhost.exe, to check a panel against the modules")
    p.add_argument("--out", required=True)
    args = p.parse_args()

    v = read_version(args.version_file)
    build = v["BUILD"]
    name = "panel-gauges-" + build.replace("+", "-")
    files = gather(args)
    commit = v["COMMIT"] or "unknown (not built from a git checkout)"
    state = "with changes not committed" if v["DIRTY"] == "1" else "as committed"
    files["VERSION"] = (f"panel gauges {build}\nversion {v['VERSION']}\ncommit {commit}\n"
                        f"tree {state}\n").encode()
    sums = "".join(f"{hashlib.sha256(files[n]).hexdigest()}  {n}\n" for n in sorted(files))
    files["SHA256SUMS"] = sums.encode()

    stamp = max(int(v["COMMIT_TIME"] or 0), ZIP_EPOCH)
    date_time = time.gmtime(stamp)[:6]
    os.makedirs(args.out, exist_ok=True)
    out = os.path.join(args.out, name + ".zip")
    part = out + ".part"
    with zipfile.ZipFile(part, "w") as z:
        for n in sorted(files):
            info = zipfile.ZipInfo(f"{name}/{n}", date_time=date_time)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            z.writestr(info, files[n], compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    os.replace(part, out)
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
