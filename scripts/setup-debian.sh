#!/usr/bin/env bash
# Installs the Debian packages QUARVO builds and tests with (PostgreSQL for the tests on the
# server store, whose throwaway cluster scripts/pg-cluster.sh starts), and the browser tests'
# playwright-core (tests/browser/node_modules, from its package-lock.json); with --fuzz, also
# clang and libFuzzer for the fuzz target. Safe to run again.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libsqlite3-dev sqlite3 libfmt-dev libcli11-dev
          libgtest-dev libgmock-dev libcairo2-dev libpango1.0-dev libxlsxwriter-dev
          nlohmann-json3-dev poppler-utils unzip libbenchmark-dev libjemalloc-dev
          libsodium-dev libcpp-httplib-dev chromium libpq-dev postgresql)
# A node installed otherwise is kept: Debian's would only be a second, older one.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
browser="$(dirname "$0")/../tests/browser"
if [ ! -f "$browser/node_modules/.package-lock.json" ] ||
   [ "$browser/package-lock.json" -nt "$browser/node_modules/.package-lock.json" ]; then
  (cd "$browser" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
