#!/usr/bin/env bash
# A throwaway PostgreSQL 15 server on the loopback interface for the data-access tests.
#
#   scripts/pg-test-server.sh start   creates a cluster under /tmp, starts it on a free port
#                                     of 127.0.0.1, creates the database and user "kwtest",
#                                     loads the sample database into it and prints the value
#                                     for KWREPORT_TEST_PG on standard output
#   scripts/pg-test-server.sh stop    stops that server and removes its files
#
# Run as root (the server itself runs as the postgres user). The passwords are random,
# made for this one cluster, and kept only in a password file (mode 600) inside the
# cluster's folder; the printed connection description names that file, not the password.
# KW_SAMPLE_GENERATOR may name the kwsample program; otherwise it is looked for in the
# build folders and built in build/test when missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
state=${KW_PG_STATE_FILE:-/tmp/kwreport-pg-test.state}
pgbin=${KW_PG_BIN:-/usr/lib/postgresql/15/bin}

log() { echo "pg-test-server: $*" >&2; }
die() { log "$*"; exit 1; }

free_port() {
    python3 - <<'PY'
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
PY
}

as_postgres() { runuser -u postgres -- "$@"; }

find_generator() {
    if [ -n "${KW_SAMPLE_GENERATOR:-}" ]; then
        echo "$KW_SAMPLE_GENERATOR"
        return
    fi
    local candidate
    for candidate in "$root"/build/test/data/sample/kwsample "$root"/build/*/data/sample/kwsample; do
        if [ -x "$candidate" ]; then
            echo "$candidate"
            return
        fi
    done
    log "building the sample generator in build/test"
    cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKW_SANITIZE=ON >&2
    cmake --build "$root/build/test" --target kwsample >&2
    echo "$root/build/test/data/sample/kwsample"
}

start() {
    [ "$(id -u)" = 0 ] || die "run as root"
    [ -x "$pgbin/initdb" ] || die "PostgreSQL 15 is not installed ($pgbin)"
    id postgres >/dev/null 2>&1 || die "there is no postgres user"
    if [ -f "$state" ]; then
        log "a test server is already recorded in $state; stopping it first"
        stop
    fi
    local generator
    generator=$(find_generator)

    local dir port password
    dir=$(mktemp -d /tmp/kwreport-pg.XXXXXX)
    chmod 700 "$dir"
    chown postgres: "$dir"
    echo "$dir" >"$state"
    port=$(free_port)
    password=$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)

    # initdb reads the superuser's password from a file only the postgres user can read.
    install -m 600 -o postgres /dev/null "$dir/initpw"
    printf '%s\n' "$password" >"$dir/initpw"
    as_postgres "$pgbin/initdb" -D "$dir/data" -U postgres --auth=scram-sha-256 \
        --pwfile="$dir/initpw" -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log" >&2; die "initdb failed"; }
    rm -f "$dir/initpw"
    as_postgres "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir" \
        start >&2 || { cat "$dir/server.log" >&2; die "the server did not start"; }

    # The password file for the clients (root runs them).
    install -m 600 /dev/null "$dir/pgpass"
    printf '127.0.0.1:%s:*:postgres:%s\n127.0.0.1:%s:*:kwtest:%s\n' \
        "$port" "$password" "$port" "$password" >"$dir/pgpass"
    export PGPASSFILE="$dir/pgpass"
    local psql=(psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U postgres -d postgres)
    "${psql[@]}" >&2 <<SQL
CREATE ROLE kwtest LOGIN PASSWORD '$password';
CREATE DATABASE kwtest OWNER kwtest ENCODING 'UTF8';
SQL

    local description="host=127.0.0.1 port=$port dbname=kwtest user=kwtest passfile=$dir/pgpass"
    ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen \
        "$generator" --source "$root/data/sample" --postgresql "$description" >&2 ||
        die "loading the sample database failed"
    log "server on 127.0.0.1:$port, data in $dir"
    echo "$description"
}

stop() {
    [ -f "$state" ] || { log "no test server is running"; return 0; }
    local dir
    dir=$(cat "$state")
    case "$dir" in
    /tmp/kwreport-pg.*) ;;
    *) die "unexpected folder in $state: $dir" ;;
    esac
    if [ -d "$dir/data" ]; then
        as_postgres "$pgbin/pg_ctl" -D "$dir/data" -m fast -w stop >&2 || true
    fi
    rm -rf "$dir"
    rm -f "$state"
    log "stopped and removed $dir"
}

case "${1:-}" in
start) start ;;
stop) stop ;;
*)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
