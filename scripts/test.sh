#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL server, a private
# LDAP directory and an SMTP sink on 127.0.0.1 and runs every test against them (and
# against SQLite). The servers are stopped and their folders removed when the script
# ends, also on failure. With --sanitize before the ctest arguments, the tests of the
# sanitized build in ./build-sanitize run instead (scripts/build.sh --sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
build_options=()
if [ "${1:-}" = --sanitize ]; then
  shift
  build=build-sanitize
  build_options=(--sanitize)
fi
scripts/install-deps.sh
scripts/build.sh "${build_options[@]}"

# Without fonts every glyph renders as a box and nothing fails; refuse to test like that.
find /usr/share/fonts -name '*.ttf' -print -quit 2>/dev/null | grep -q . \
  || { echo "No fonts installed (fonts-dejavu-core): every glyph would render as a box." >&2; exit 1; }

PGBIN=/usr/lib/postgresql/15/bin
PGROOT=$(mktemp -d /tmp/corvane-pg.XXXXXX)
PGDATA="$PGROOT/data"
LDAPROOT=$(mktemp -d /tmp/corvane-ldap.XXXXXX)
SMTPROOT=$(mktemp -d /tmp/corvane-smtp.XXXXXX)
SMTPPID=
stop_slapd() {
  local pidfile pid pids=()
  for pidfile in "$LDAPROOT"/*/slapd.pid; do
    [ -f "$pidfile" ] || continue
    pid=$(cat "$pidfile")
    kill -INT "$pid" 2>/dev/null && pids+=("$pid")
  done
  # slapd takes one to two seconds to stop, both at once here; their folder goes only
  # after they have.
  for pid in "${pids[@]}"; do
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || continue 2
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
  done
}
cleanup() {
  if [ -f "$PGDATA/postmaster.pid" ]; then
    runuser -u postgres -- "$PGBIN/pg_ctl" -D "$PGDATA" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$PGROOT"
  stop_slapd
  rm -rf "$LDAPROOT"
  if [ -n "$SMTPPID" ]; then
    kill "$SMTPPID" 2>/dev/null || true
    wait "$SMTPPID" 2>/dev/null || true
  fi
  rm -rf "$SMTPROOT"
}
trap cleanup EXIT INT TERM

# A port nothing listens on: bash's /dev/tcp connects only where something does.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
}
PORT=$(free_port)
chown postgres:postgres "$PGROOT"
runuser -u postgres -- "$PGBIN/initdb" -D "$PGDATA" -U corvane --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
# One role must give its password, so a wrong one can be tried, and one more, the
# administrator whose password corvane-dbtool takes from elsewhere than its command
# line; everyone else is trusted.
sed -i '1i host all corvane_pw 127.0.0.1/32 scram-sha-256' "$PGDATA/pg_hba.conf"
sed -i '1i host all corvane_pw_admin 127.0.0.1/32 scram-sha-256' "$PGDATA/pg_hba.conf"
runuser -u postgres -- "$PGBIN/pg_ctl" -D "$PGDATA" -l "$PGROOT/server.log" -w -t 30 \
  -o "-c listen_addresses=127.0.0.1 -p $PORT -k $PGROOT -c fsync=off -c max_connections=200" start >/dev/null

# The tests log in as the program should: with a login that is no superuser, which
# makes the test databases (CREATEDB) and the role of report queries (CREATEROLE).
# The bootstrap superuser is named for the tests that need one.
psql -X -q -h 127.0.0.1 -p "$PORT" -U corvane -d postgres -c "CREATE ROLE corvane_app LOGIN CREATEDB CREATEROLE"
# The test back-ends belong to a login as a workstation's should be, one that may not
# make roles, and the program connects with it; the login above acts as it to make
# their databases and their roles of report queries.
psql -X -q -h 127.0.0.1 -p "$PORT" -U corvane -d postgres -c "CREATE ROLE corvane_ws LOGIN" \
  -c "GRANT corvane_ws TO corvane_app"
# The tests read the server's address from here; CORVANE_TEST_PG_REQUIRED turns a
# server the tests cannot use into a failure instead of a skip.
export CORVANE_TEST_PG="host=127.0.0.1 port=$PORT user=corvane_app dbname=postgres"
export CORVANE_TEST_PG_SUPERUSER="host=127.0.0.1 port=$PORT user=corvane dbname=postgres"
export CORVANE_TEST_PG_WORKSTATION=corvane_ws
export CORVANE_TEST_PG_REQUIRED=1

# The test domain for the domain user import: a private slapd serving the accounts of
# tests/platform/directory/domain.ldif, loaded offline before the server starts, that
# anyone may read. A second one serves the same accounts as a Windows domain does, to
# bound users only: it lets an anonymous client bind but refuses its every search.
# The tests' own account reaches it over its local socket, where the server knows the
# client's account (the SASL mechanism EXTERNAL) and lets it read as cn=reader.
LDAPBASE="dc=example,dc=com"
# start_slapd FOLDER SETTINGS ACCESS URLS: a server in a folder of its own under $LDAPROOT.
start_slapd() {
  local dir="$LDAPROOT/$1"
  mkdir -p "$dir/data"
  cat >"$dir/slapd.conf" <<EOF
include /etc/ldap/schema/core.schema
include /etc/ldap/schema/cosine.schema
include /etc/ldap/schema/inetorgperson.schema
pidfile $dir/slapd.pid
argsfile $dir/slapd.args
modulepath /usr/lib/ldap
moduleload back_mdb
$2
database mdb
suffix "$LDAPBASE"
rootdn "cn=admin,$LDAPBASE"
rootpw corvane
directory $dir/data
maxsize 10485760
$3
EOF
  slapadd -q -f "$dir/slapd.conf" -l tests/platform/directory/domain.ldif
  slapd -f "$dir/slapd.conf" -h "$4"
}
LDAPPORT=$(free_port)
start_slapd open "" "access to * by * read" "ldap://127.0.0.1:$LDAPPORT/"
export CORVANE_TEST_LDAP="ldap://127.0.0.1:$LDAPPORT"
export CORVANE_TEST_LDAP_BASE="$LDAPBASE"
LDAPSOCKET=$(printf %s "$LDAPROOT/bound/ldapi" | sed 's|/|%2F|g')
start_slapd bound \
  "authz-regexp \"gidNumber=[0-9]+\\\\+uidNumber=$(id -u),cn=peercred,cn=external,cn=auth\" \"cn=reader,$LDAPBASE\"
require authc" \
  "access to * by users read" "ldapi://$LDAPSOCKET/"
export CORVANE_TEST_LDAP_BOUND="ldapi://$LDAPSOCKET"
# A third one lets only bound users read and refuses no search: to an anonymous
# client its domain's entry is not there at all.
LDAPHIDDENPORT=$(free_port)
start_slapd hidden "" "access to * by users read" "ldap://127.0.0.1:$LDAPHIDDENPORT/"
export CORVANE_TEST_LDAP_HIDDEN="ldap://127.0.0.1:$LDAPHIDDENPORT"

# The mail sink: a small SMTP server that keeps every message it receives as a file
# of the spool folder. The mail tests point the program's sendmail command at msmtp
# with a configuration of their own that relays to it.
SMTPPORT=$(free_port)
mkdir "$SMTPROOT/spool"
python3 tests/support/smtp_sink.py --port "$SMTPPORT" --spool "$SMTPROOT/spool" &
SMTPPID=$!
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$SMTPPORT") 2>/dev/null && break
  kill -0 "$SMTPPID" 2>/dev/null || { echo "The SMTP sink did not start." >&2; exit 1; }
  sleep 0.1
done
export CORVANE_TEST_SMTP="127.0.0.1:$SMTPPORT"
export CORVANE_TEST_SMTP_SPOOL="$SMTPROOT/spool"

cd "$build"
status=0
ctest --output-on-failure --parallel "$(nproc)" "$@" || status=$?

# The tests drop every role and database they make, as a test run against a server
# kept for other work must leave it as it was: whatever is left besides the script's
# own logins and the server's own databases is named, and fails the run.
left=$(psql -X -q -At -h 127.0.0.1 -p "$PORT" -U corvane -d postgres -c "
  SELECT 'role ' || rolname FROM pg_roles
  WHERE rolname NOT LIKE 'pg\_%' AND rolname NOT IN ('corvane', 'corvane_app', 'corvane_ws')
  UNION ALL
  SELECT 'database ' || datname FROM pg_database WHERE datname NOT IN ('postgres', 'template0', 'template1')
  ORDER BY 1")
if [ -n "$left" ]; then
  echo "The tests left on the PostgreSQL server:" >&2
  echo "$left" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
