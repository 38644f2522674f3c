#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests on the server store.
#
#   scripts/pg-cluster.sh start DIR   makes a cluster in DIR (which must not exist), starts it
#                                     and writes its connection URI to DIR/uri
#   scripts/pg-cluster.sh stop DIR    stops it, whatever state it is in, and removes DIR
#
# The server listens on a socket folder of its own (DIR/socket) and on no TCP address, on a port
# number free there, with durability off (a test cluster is thrown away). Debian's initdb and
# pg_ctl are not on PATH: they are taken from /usr/lib/postgresql/<version>/bin. Run as root, the
# cluster belongs to the user postgres (PostgreSQL refuses to run as root).
set -euo pipefail
action=${1:-}
dir=${2:-}
if [ -z "$action" ] || [ -z "$dir" ]; then
  echo "usage: scripts/pg-cluster.sh start|stop DIR" >&2
  exit 2
fi
dir=$(realpath -m "$dir")  # the server runs in its data folder: every path it is given is absolute
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "PostgreSQL is not installed (scripts/setup-debian.sh installs it)" >&2
  exit 1
fi
as_owner=()
if [ "$(id -u)" -eq 0 ]; then as_owner=(runuser -u postgres --); fi

case "$action" in
  start)
    if [ -e "$dir" ]; then
      echo "$dir exists: a cluster is made in a new folder" >&2
      exit 1
    fi
    mkdir -p "$dir/socket"
    [ ${#as_owner[@]} -gt 0 ] && chown -R postgres "$dir"
    "${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U quarvo -A trust --locale=C -E UTF8 \
      >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    port=$((20000 + RANDOM % 20000))
    "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-k $dir/socket -c listen_addresses= -p $port -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
      start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
    echo "postgresql://quarvo@/postgres?host=$dir/socket&port=$port" >"$dir/uri"
    [ ${#as_owner[@]} -gt 0 ] && chmod 755 "$dir" && chmod 644 "$dir/uri"
    cat "$dir/uri"
    ;;
  stop)
    if [ -d "$dir/data" ]; then
      "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
  *)
    echo "usage: scripts/pg-cluster.sh start|stop DIR" >&2
    exit 2
    ;;
esac
