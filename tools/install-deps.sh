#!/usr/bin/env bash
# Installs what the builds, the tests, the demo and the README's commands
# need, when missing: Debian 12's packages (Node.js and npm among them when
# there is no node or npm), then the npm packages of the live page (its
# plotting library, bundled into panelhost at build time, and
# playwright-core for the browser tests, which drive Debian's chromium: no
# browser is downloaded). The npm packages are pinned to releases that run
# on Debian 12's Node.js 18.
# Safe to run again: it does nothing once everything is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# The builds and the tests. The fonts: DejaVu Sans (core) and its condensed
# bold (extra) for the artwork and readouts, DSEG for the clock's digits.
packages=(cmake g++ make pkg-config libgtest-dev libcairo2-dev libimagequant-dev
          fonts-dejavu-core fonts-dejavu-extra fonts-dseg g++-mingw-w64-i686 binutils-mingw-w64-i686
          python3 python3-pefile imagemagick libgeographiclib-dev libpng-dev
          clang-14 libclang-rt-14-dev libdeflate-dev
          libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
          libboost-dev chromium zlib1g-dev libgdk-pixbuf-2.0-dev
          debootstrap)
# Node.js and npm run npm ci and the browser tests; any Node.js from 18 on
# will do, so Debian's are installed only where there is none.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
# The win32 files run under Wine with its 32-bit half, with its recommends.
wine_packages=(wine wine32:i386)
# The flight model (JSBSim), the c172p's model files and the navigation
# data: FlightGear's package, about 1.8 GB, without its recommendations;
# Xvfb, the screen FlightGear itself draws on in make test-flightgear.
flight_packages=(flightgear xvfb)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=()
for p in "${packages[@]}" "${wine_packages[@]}" "${flight_packages[@]}"; do
  installed "$p" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  echo "install-deps: installing ${missing[*]}"
  apt-get update -q >/dev/null
  apt-get install -y -q --no-install-recommends "${packages[@]}" >/dev/null
  apt-get install -y -q "${wine_packages[@]}" >/dev/null
  apt-get install -y -q --no-install-recommends "${flight_packages[@]}" >/dev/null
  still=()
  for p in "${missing[@]}"; do installed "$p" || still+=("$p"); done
  if [ ${#still[@]} -gt 0 ]; then
    echo "install-deps: apt-get did not install ${still[*]}" >&2
    exit 1
  fi
fi

# npm ci installs exactly package-lock.json, and again whenever it differs
# from the one installed last (kept beside the packages).
installed_lock=$root/node_modules/.installed-package-lock.json
if [ ! -f "$installed_lock" ] || [ "$(<"$root/package-lock.json")" != "$(<"$installed_lock")" ]; then
  if ! node -e 'process.exit(Number(process.versions.node.split(".")[0]) >= 18 ? 0 : 1)'; then
    echo "install-deps: Node.js $(node --version) is older than 18, which playwright-core needs;" \
         "remove it, and this script installs Debian's" >&2
    exit 1
  fi
  echo "install-deps: npm ci (the live page's plotting library and playwright-core)"
  (cd "$root" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  cp "$root/package-lock.json" "$installed_lock"
fi
