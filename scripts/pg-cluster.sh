#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests on the server store.
#
#   scripts/pg-cluster.sh start DIR   makes a cluster in DIR (which must not exist), starts it
#                                     and writes its connection URI to DIR/uri
#   scripts/pg-cluster.sh stop DIR    stops it, whatever state it is in, and removes DIR
#
# The server listens on a socket folder of its own and on no TCP address, with durability off (a
# test cluster is thrown away). Debian's initdb and pg_ctl are not on PATH: they are taken from
# /usr/lib/postgresql/<version>/bin. Run as root, the cluster belongs to the user postgres
# (PostgreSQL refuses to run as root) and lives in a folder of /tmp that user can reach, DIR/home
# naming it: a checkout under /root is closed to other users.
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
    mkdir -p "$dir"
    home="$dir"
    if [ ${#as_owner[@]} -gt 0 ]; then
      home=$(mktemp -d /tmp/quarvo-pg.XXXXXX)
      chown postgres "$home"
      echo "$home" >"$dir/home"
    fi
    mkdir -p "$home/socket"
    [ ${#as_owner[@]} -gt 0 ] && chown postgres "$home/socket"
    "${as_owner[@]}" "$bin/initdb" -D "$home/data" -U quarvo -A trust --locale=C -E UTF8 \
      >"$home/initdb.log" 2>&1 || { cat "$home/initdb.log" >&2; exit 1; }
    port=$((20000 + RANDOM % 20000))
    "${as_owner[@]}" "$bin/pg_ctl" -D "$home/data" -l "$home/server.log" -w -t 60 \
      -o "-k $home/socket -c listen_addresses= -p $port -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
      start >/dev/null || { cat "$home/server.log" >&2; exit 1; }
    echo "postgresql://quarvo@/postgres?host=$home/socket&port=$port" >"$dir/uri"
    cat "$dir/uri"
    ;;
  stop)
    home="$dir"
    [ -f "$dir/home" ] && home=$(cat "$dir/home")
    if [ -d "$home/data" ]; then
      "${as_owner[@]}" "$bin/pg_ctl" -D "$home/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    case "$home" in /tmp/quarvo-pg.*) rm -rf "$home" ;; esac
    rm -rf "$dir"
    ;;
  *)
    echo "usage: scripts/pg-cluster.sh start|stop DIR" >&2
    exit 2
    ;;
esac
