#!/usr/bin/env bash
# INSTALL.md says what the modules are: its panel.cfg to paste checks
# without a problem against them, and its table of gauge lines gives each
# gauge's size and pop-up ident as panelhost list finds them.
#   install_doc.sh PANELHOST GAUGES_DIR RESOURCES SOURCE_DIR
source "$(dirname "$0")/../cli/common.sh"
doc=$4/docs/INSTALL.md

mkdir -p "$tmp/panel"
awk '/^## 4\./{on=1} on && /^```$/{n++; next} on && n==1' "$doc" >"$tmp/panel/panel.cfg"
[ -s "$tmp/panel/panel.cfg" ] || fail "INSTALL.md has no panel.cfg block under its section 4"
"$host" check "$tmp/panel/panel.cfg" "${common[@]}" >"$tmp/out" 2>"$tmp/err"
rc=$?
[ $rc -eq 0 ] || fail "check of INSTALL.md's panel exits $rc"
[ -s "$tmp/err" ] && fail "check of INSTALL.md's panel printed: $(cat "$tmp/err")"
grep -q 'summary: 12 windows, 0 virtual cockpits, 26 gauges placed, 0 missing' "$tmp/out" ||
  fail "INSTALL.md's panel: $(tail -2 "$tmp/out")"

# Every ident a gauge opens has its window in the panel.
for m in Kestrum Navrel Chronel; do
  "$host" list "$m" --json "${common[@]}"
done >"$tmp/list.json" 2>"$tmp/err" || fail "list: $(cat "$tmp/err")"
/usr/bin/python3 - "$tmp/list.json" "$doc" "$tmp/panel/panel.cfg" >"$tmp/py" 2>&1 <<'PY' || fail "$(cat "$tmp/py")"
import json, re, sys
listed = {}
for line in open(sys.argv[1]):
    d = json.loads(line)
    m = d["module"].rsplit(".", 1)[0]
    for g in d["gauges"]:
        listed[f"{m}!{g['name']}"] = (g["size_mm"], g["windows"])
rows = re.findall(r"^\| `(\w+!\w+)` \| [^|]+ \| (\d+) \| (\d+) \|$", open(sys.argv[2]).read(), re.M)
problems = []
if sorted(r[0] for r in rows) != sorted(listed):
    problems.append(f"the table names {sorted(r[0] for r in rows)}, the modules hold {sorted(listed)}")
for name, size, ident in rows:
    if name in listed and (int(size), [int(ident)]) != listed[name]:
        problems.append(f"{name}: the table says {size} mm, ident {ident}; list says {listed[name]}")
idents = set(int(i) for i in re.findall(r"^ident=(\d+)$", open(sys.argv[3]).read(), re.M))
for name, (size, windows) in listed.items():
    for w in windows:
        if w not in idents:
            problems.append(f"{name} opens window {w}, which the panel to paste lacks")
print("\n".join(problems))
sys.exit(1 if problems else 0)
PY

[ $failed -eq 0 ] && echo "install doc: all passed"
exit $failed
