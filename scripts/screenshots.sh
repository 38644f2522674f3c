#!/usr/bin/env bash
# Copies the pictures of the README that the browser tests took (build/screenshots/,
# `ctest -L browser`) to docs/, at most 900 pixels wide: the start view, the link document and
# the imputation's proposal. Scales with netpbm, installed here when missing.
#   scripts/screenshots.sh [BUILD_DIR]   BUILD_DIR defaults to build/
set -euo pipefail
cd "$(dirname "$0")/.."
shots="${1:-build}/screenshots"
pictures=()
for name in vue-de-depart document-de-liens imputation-proposition; do
  if [ ! -f "$shots/$name.png" ]; then
    echo "screenshots: no $name.png in $shots: run ctest -L browser first" >&2
    exit 1
  fi
  pictures+=("$shots/$name.png")
done
if ! command -v pamscale >/dev/null; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq netpbm >/dev/null
fi
mkdir -p docs
for f in "${pictures[@]}"; do
  out="docs/$(basename "$f")"
  # A PNG's width: the four bytes, big-endian, after its signature and the IHDR chunk's head.
  width=$(od -An -tu1 -j16 -N4 "$f" | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }')
  if [ "$width" -gt 900 ]; then
    pngtopam "$f" | pamscale -width 900 | pnmtopng -compression 9 >"$out"
  else
    cp "$f" "$out"
  fi
  echo "$out"
done
