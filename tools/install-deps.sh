#!/usr/bin/env bash
# Installs the Debian packages the builds and tests need, when missing,
# and the npm packages of the live page (its plotting library, bundled into
# panelhost at build time, and playwright-core for the browser tests, which
# drive Debian's chromium: no browser is downloaded).
# Safe to run again: it does nothing once everything is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

npm_packages() {
  # npm ci installs exactly package-lock.json; again only when it changed.
  if [ ! -f "$root/node_modules/.package-lock.json" ] || [ "$root/package-lock.json" -nt "$root/node_modules/.package-lock.json" ]; then
    command -v npm >/dev/null || { echo "install-deps: npm is missing: install Node.js 18 or later with npm" >&2; exit 1; }
    echo "install-deps: npm ci (the live page's plotting library and playwright-core)"
    (cd "$root" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi
}

packages=(cmake g++ make pkg-config libgtest-dev libcairo2-dev libimagequant-dev
          fonts-dejavu-core fonts-dejavu-extra fonts-dseg g++-mingw-w64-i686 binutils-mingw-w64-i686
          python3 python3-pefile imagemagick libgeographiclib-dev libpng-dev
          clang-14 libclang-rt-14-dev libdeflate-dev
          libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
           libboost-dev chromium zlib1g-dev libgdk-pixbuf-2.0-dev)
wine_packages=(wine wine32:i386)
# The flight model (JSBSim), the c172p's model files and the navigation
# data: FlightGear's package, about 1.8 GB, without its recommendations.
flight_packages=(flightgear)

missing=()
for p in "${packages[@]}" "${wine_packages[@]}" "${flight_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  npm_packages
  exit 0
fi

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
npm_packages
