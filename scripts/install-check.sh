#!/usr/bin/env bash
# Installs quarvo from a built folder to a temporary prefix and works the installed program with
# the source folder and the build folder hidden from it: `init --demo`, the imputation selection
# screen (text and JSON), the report and the demo must succeed, the screen must show its
# explanation text, and nothing printed may point into either folder.
#   scripts/install-check.sh [BUILD_DIR]   BUILD_DIR defaults to build/ (scripts/test.sh builds it)
# Exit 0 when all is well, 1 on a fault, 77 when this machine cannot hide a folder (not root,
# and no user namespaces).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd -P)
build=$(cd "${1:-$src/build}" && pwd -P)
if [ ! -x "$build/quarvo" ]; then
  echo "install-check: no quarvo built in $build" >&2
  exit 1
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
case "$tmp/" in
  "$src/"* | "$build/"*)
    echo "install-check: the temporary folder $tmp lies in a folder it must hide" >&2
    exit 1
    ;;
esac
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null

# The folders to cover: the build folder needs its own cover only when it is not inside the
# source folder.
hidden=("$src")
case "$build/" in "$src/"*) ;; *) hidden+=("$build") ;; esac

# Hiding: a mount namespace of the program's own, in which an empty tmpfs lies over each folder.
# The program then cannot see them even as root, which a change of permissions would not
# achieve (CI runs as root), and the checkout itself is never moved or touched: the cover goes
# away with the namespace. Root (CI) makes the namespace directly; another user gets one
# through a user namespace in which it is root.
if [ "$(id -u)" -eq 0 ]; then
  hide=(unshare --mount --propagation private)
else
  hide=(unshare --user --map-root-user --mount --propagation private)
fi
if ! "${hide[@]}" true 2>/dev/null; then
  echo "install-check: this machine cannot make a mount namespace; nothing checked" >&2
  exit 77
fi

mkdir "$tmp/work"
echo close >"$tmp/work/close.txt"
cat >"$tmp/inside.sh" <<'END'
set -u
prefix=$1 work=$2
shift 2
for dir in "$@"; do mount -t tmpfs -o size=1m,mode=0755 quarvo-hidden "$dir" || exit 1; done
for dir in "$@"; do
  if [ -n "$(ls -A "$dir")" ]; then echo "install-check: $dir is still visible" >&2; exit 1; fi
done
cd "$work" || exit 1
failed=0
run() {
  local name=$1
  shift
  env -u QUARVO_DATA_DIR "$prefix/bin/quarvo" --db q.db "$@" >"$name.out" 2>&1 </dev/null
  local rc=$?
  if [ $rc -ne 0 ]; then
    echo "install-check: quarvo $* exited with $rc:" >&2
    cat "$name.out" >&2
    failed=1
  fi
}
run init init --demo
run screen screen QUARVO-IMPUTER --script close.txt
run screen-json screen QUARVO-IMPUTER --json
run report report --from 01/01/2026 --print suivi.pdf --export suivi.txt
run demo demo --dir demo
# The page, from the installed program's own folder.
env -u QUARVO_DATA_DIR "$prefix/bin/quarvo" --db q.db serve --port 0 >serve.out 2>&1 </dev/null &
server=$!
port=""
for _ in $(seq 50); do
  port=$(sed -n 's|^listening on http://127.0.0.1:\([0-9]*\)$|\1|p' serve.out)
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -n "$port" ] && exec 3<>"/dev/tcp/127.0.0.1/$port"; then
  printf 'GET / HTTP/1.0\r\n\r\n' >&3
  cat <&3 >page.out
  exec 3<&-
fi
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
if ! grep -q '<script type="module" src="/app.js">' page.out 2>/dev/null; then
  echo "install-check: the installed quarvo serves no page:" >&2
  cat serve.out page.out >&2 2>/dev/null
  failed=1
fi
exit $failed
END
status=0
"${hide[@]}" bash "$tmp/inside.sh" "$tmp/prefix" "$tmp/work" "${hidden[@]}" || status=1

cd "$tmp/work"
for folder in "$src" "$build"; do
  if grep -F -- "$folder" ./*.out suivi.txt >&2 2>/dev/null; then
    echo "install-check: the lines above point into $folder" >&2
    status=1
  fi
done
explication=$(grep -m1 '^  VEXPLICATIONS (Explications) = ' screen.out 2>/dev/null || true)
case "$explication" in
  *"= " | "" | *FICSTAND* | *.TXT*)
    echo "install-check: the imputation selection shows no explanation text: $explication" >&2
    status=1
    ;;
esac
if [ $status -eq 0 ]; then echo "install-check: the installed quarvo works on its own"; fi
exit $status
