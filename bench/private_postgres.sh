# Sourced by the bench scripts: a private PostgreSQL server whose cluster and Unix socket
# are in the temporary folder $D (user velmora, database "tables"), started by
# start_private_postgres and stopped and removed when the script ends. fsync stays on:
# the figures are for a real server. As root, the server runs as the "postgres" user.
PGBIN=/usr/lib/postgresql/15/bin
D=$(mktemp -d)
as_server() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
[ "$(id -u)" -eq 0 ] && chown postgres:postgres "$D"
chmod 700 "$D"
cleanup() { as_server "$PGBIN/pg_ctl" -D "$D/data" -m fast -w stop >/dev/null 2>&1 || true; rm -rf "$D"; }
trap cleanup EXIT
as_server "$PGBIN/initdb" -D "$D/data" -A trust -U velmora --no-instructions -E UTF8 --locale=C >/dev/null
# The commands that start the server and stop it at once (as a crash would).
server_prefix=""
[ "$(id -u)" -eq 0 ] && server_prefix="runuser -u postgres -- "
start_command="$server_prefix$PGBIN/pg_ctl -D $D/data -l $D/log -w -o \"-k $D -c listen_addresses=''\" start"
stop_command="$server_prefix$PGBIN/pg_ctl -D $D/data -m immediate -w stop"
start_private_postgres() {
    eval "$start_command" >/dev/null
    "$PGBIN/createdb" -h "$D" -U velmora tables
}
