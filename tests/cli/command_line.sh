#!/usr/bin/env bash
# The command line as its users expect it: help for panelhost and for each
# command on stdout with status 0 (--help, -h, help COMMAND), every option a
# help lists taken by that command's parser, errors one line with status 2.
source "$(dirname "$0")/common.sh"

run() {  # run ARGS... -> $tmp/out, $tmp/err, $rc
  "$host" "$@" >"$tmp/out" 2>"$tmp/err"
  rc=$?
}
one_line_error() {  # one_line_error WANTED ARGS...
  local want=$1
  shift
  run "$@"
  if [ $rc -ne 2 ] || [ "$(wc -l <"$tmp/err")" -ne 1 ] || ! grep -qF -- "$want" "$tmp/err" || [ -s "$tmp/out" ]; then
    fail "$* -> status $rc, stderr: $(cat "$tmp/err")"
  fi
}

for ask in --help -h help "help --help" "help -h" "help help"; do
  run $ask
  [ $rc -eq 0 ] && grep -q '^usage: panelhost COMMAND' "$tmp/out" && [ ! -s "$tmp/err" ] || fail "panelhost $ask -> status $rc"
done
commands=$(sed -n '/^Commands:/,/^$/s/^  \([a-z]*\) .*/\1/p' "$tmp/out" | grep -vx help)
[ "$(echo $commands)" = "probe render run check list serve" ] || fail "the commands listed: $(echo $commands)"
run
[ $rc -eq 2 ] && grep -q '^usage: panelhost COMMAND' "$tmp/err" || fail "panelhost alone -> status $rc"
run --version
[ $rc -eq 0 ] && grep -qE '^panelhost [0-9]+\.[0-9]+\.[0-9]+' "$tmp/out" || fail "panelhost --version -> status $rc: $(cat "$tmp/out" "$tmp/err")"

for c in $commands; do
  run help "$c"
  cp "$tmp/out" "$tmp/help"
  [ $rc -eq 0 ] && grep -q "^usage: panelhost $c " "$tmp/help" && grep -q '^Exit status:' "$tmp/help" ||
    fail "panelhost help $c -> status $rc"
  for ask in --help -h "--scenario x --help" "--module m --help"; do
    # shellcheck disable=SC2086
    run "$c" $ask
    [ $rc -eq 0 ] && cmp -s "$tmp/out" "$tmp/help" || fail "panelhost $c $ask -> status $rc, not the help"
  done
  # Every option the help lists is one the parser takes: asked without its
  # value, or a switch given twice, it is named, never unknown, and nothing
  # runs. render's options of one gauge come with --module.
  gauge=()
  while read -r line; do
    case $line in "Options of one gauge"*) gauge=(--module m) ;; esac
    [[ $line =~ ^--[a-z0-9-]+ ]] || continue
    option=${BASH_REMATCH[0]}
    if [[ $line =~ ^--[a-z0-9-]+\ \  ]]; then args=("$option" "$option"); else args=("$option"); fi
    run "$c" "${gauge[@]}" "${args[@]}"
    if grep -q "unknown argument" "$tmp/err" || [ $rc -ne 2 ]; then
      fail "panelhost $c ${gauge[*]} ${args[*]} -> status $rc: $(cat "$tmp/err")"
    fi
    echo "$option" >>"$tmp/options.$c"
  done < <(sed -n '/^Options/,/^$/p' "$tmp/help")
  [ -s "$tmp/options.$c" ] || fail "panelhost help $c lists no option"
done
[ "$failed" -eq 0 ] || exit 1

one_line_error "unknown command: frobnicate ('panelhost help' lists the commands)" frobnicate
one_line_error "no command frob" help frob
one_line_error "--out is given twice (a.png, then b.png): give it once" render --out a.png --out=b.png
one_line_error "--allow-large takes no value" run --allow-large=yes
one_line_error "unknown argument: --width ('panelhost check --help' lists the options)" check --width 800
one_line_error "unknown argument: b.cfg (one PANEL.cfg only)" check a.cfg b.cfg
one_line_error "--module is given twice" probe --module a --module=b --gauge Vsi
one_line_error "--version takes no arguments" --version x

# --option=VALUE is --option VALUE.
run check "${common[@]}" --screen=1024x768
[ $rc -le 1 ] && grep -q '^screen 1024 x 768' "$tmp/out" || fail "check --screen=1024x768 -> status $rc: $(cat "$tmp/err")"
run probe --module="$gauges/Kestrum.so" --gauge=Asi --resources="$resources" --set=61=100
[ $rc -eq 0 ] && grep -q '"gauge":"Asi"' "$tmp/out" || fail "probe --module=... -> status $rc: $(cat "$tmp/err")"

if [ $failed -eq 0 ]; then echo "command line: all cases pass"; fi
exit $failed
