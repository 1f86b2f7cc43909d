#!/usr/bin/env bash
# A local ClickHouse server for the game's analytics, on loopback only.
#
#   tools/clickhouse.sh start DIR [HTTP_PORT [TCP_PORT]]   config, data and log under DIR; creates
#                                                          the events table; prints the game's URL
#   tools/clickhouse.sh start DIR [HTTP_PORT TCP_PORT] --shards N   N servers on consecutive ports, the
#                                                          shards of one cluster; events spreads rows over them
#   tools/clickhouse.sh stop DIR                           stops the server started in DIR (by its pid)
#   tools/clickhouse.sh kill DIR                           the same at once (SIGKILL), as a crash would
#   tools/clickhouse.sh status DIR                         "running http://127.0.0.1:PORT" or "stopped"
#   tools/clickhouse.sh query DIR 'SELECT ...'             runs one query over the HTTP interface
#   tools/clickhouse.sh retain DIR                         drops weeks older than analytics_retention_days
#                                                          (DIR/settings.json, default 365; also at start)
#
# Ports default to 18123 (HTTP) and 19000 (native), away from ClickHouse's own 8123 and 9000.
# The server listens on 127.0.0.1 only and keeps everything in DIR: nothing under /etc or /var.
# Set PL_CLICKHOUSE_SERVER to use a server binary other than the one on PATH.
set -euo pipefail

usage() {
  sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

[ $# -ge 2 ] || usage
cmd=$1
dir=$2

server_bin() {
  if [ -n "${PL_CLICKHOUSE_SERVER:-}" ]; then echo "$PL_CLICKHOUSE_SERVER"; return; fi
  command -v clickhouse-server 2>/dev/null || { [ -x /usr/sbin/clickhouse-server ] && echo /usr/sbin/clickhouse-server; } || true
}

http_port_of() { cat "$dir/http_port" 2>/dev/null || cat "$dir/shard0/http_port" 2>/dev/null || echo 18123; }

# Runs one query over the HTTP interface (the body is the query).
query() {
  curl -sS --fail-with-body --max-time 30 --data-binary "$1" "http://127.0.0.1:$(http_port_of)/"
}

# True while `pid` runs (a zombie left for a parent that does not reap counts as gone).
alive() {
  kill -0 "$1" 2>/dev/null || return 1
  local state
  state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2>/dev/null)
  [ "$state" != "Z" ]
}

# True when something accepts connections on 127.0.0.1:`port`.
port_taken() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

running_pid() {
  local pid
  pid=$(cat "$dir/server.pid" 2>/dev/null) || return 1
  [ -n "$pid" ] && alive "$pid" || return 1
  # The pid must still be the server started here, not a reused number.
  grep -q "clickhouse" "/proc/$pid/cmdline" 2>/dev/null || return 1
  echo "$pid"
}

# The events table. One row per event; ReplacingMergeTree folds rows sent twice (same player,
# same sequence number) into one, so a batch resent after a lost answer does not count twice
# (queries that must be exact before the background merge use FINAL). Sorted for per-day and
# per-level queries; one partition per week, so retention drops whole weeks.
# events_buffer takes the players' many small inserts in memory and writes them to events in
# large blocks (every 10 to 60 s, or at 100,000 rows per layer), so merges stay few.
# The columns; `computed` is MATERIALIZED for a stored table, ALIAS for the Distributed one (which
# cannot pass materialized columns on to its shards).
columns() {
  local computed=$1
  echo "event_date Date,
      client_time DateTime,
      client_ms UInt64,
      arrival_time DateTime DEFAULT now(),
      player_id String,
      seq UInt64,
      session UInt32,
      game_version String,
      platform String,
      locale String,
      country String,
      client String,
      event String,
      event_base String $computed replaceRegexpOne(event, '_[0-9]+\$', ''),
      event_counter UInt32 $computed toUInt32OrZero(extract(event, '_([0-9]+)\$')),
      level Int32,
      level_name String,
      params String"
}

create_table() {
  # A shard of a cluster keeps its rows in events_local; events spreads them over the shards.
  local store=events
  [ -n "${PL_CH_CLUSTER:-}" ] && store=events_local
  query "CREATE TABLE IF NOT EXISTS $store ($(columns MATERIALIZED)) ENGINE = ReplacingMergeTree
    PARTITION BY toMonday(event_date)
    ORDER BY (event_date, event, level, player_id, client, seq)" >/dev/null
  # Copies of a row (same player and seq) go to the same shard, so they still fold.
  [ -n "${PL_CH_CLUSTER:-}" ] && query "CREATE TABLE IF NOT EXISTS events ($(columns ALIAS))
    ENGINE = Distributed(pocketleap, currentDatabase(), events_local, cityHash64(player_id, seq))" >/dev/null
  query "CREATE TABLE IF NOT EXISTS events_buffer ($(columns ALIAS))
    ENGINE = Buffer(currentDatabase(), events, 8, 10, 60, 10000, 100000, 10000000, 100000000)" >/dev/null
}

# analytics_retention_days from DIR/settings.json (default 365): weeks whose last day is older
# than that are dropped from the events table.
retention_days() {
  local days
  days=$(sed -n 's/.*"analytics_retention_days"[[:space:]]*:[[:space:]]*\([0-9][0-9]*\).*/\1/p' "$dir/settings.json" 2>/dev/null | head -n 1)
  if [ -z "$days" ] || [ "$days" -lt 1 ] || [ "$days" -gt 36500 ]; then
    [ -f "$dir/settings.json" ] && grep -q analytics_retention_days "$dir/settings.json" \
      && echo "clickhouse.sh: analytics_retention_days in $dir/settings.json must be a whole number from 1 to 36500; using 365" >&2
    days=365
  fi
  echo "$days"
}

retain() {
  local days partition dropped=0
  days=$(retention_days)
  for partition in $(query "SELECT DISTINCT partition FROM system.parts WHERE database = currentDatabase()
      AND table = 'events' AND active AND max_date < today() - $days FORMAT TSV"); do
    # Partitions are dates (yyyy-mm-dd) made by the server: nothing else reaches the query.
    [[ "$partition" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] || continue
    query "ALTER TABLE events DROP PARTITION '$partition'" >/dev/null
    dropped=$((dropped + 1))
  done
  echo "clickhouse.sh: kept $days days; dropped $dropped old weeks" >&2
}

# Raises this shell's open-file limit to `want` (the hard limit too when allowed), never lowers it.
raise_open_files() {
  local want=$1 hard
  hard=$(ulimit -Hn)
  if [ "$hard" != unlimited ] && [ "$hard" -lt "$want" ]; then ulimit -Hn "$want" 2>/dev/null || true; fi
  ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
}

start() {
  local http_port=${1:-18123} tcp_port=${2:-19000}
  local bin
  bin=$(server_bin)
  if [ -z "$bin" ]; then
    echo "clickhouse.sh: clickhouse-server not found (Debian: apt-get install clickhouse-server)" >&2
    exit 3
  fi
  if pid=$(running_pid); then
    echo "clickhouse.sh: already running in $dir (pid $pid)" >&2
    echo "http://127.0.0.1:$(http_port_of)/"
    return 0
  fi
  # Another program on either port would answer in our server's place (ours cannot bind and
  # dies): refuse, rather than report its address and create the table on it.
  local port
  for port in "$http_port" "$tcp_port"; do
    if port_taken "$port"; then
      echo "clickhouse.sh: port $port on 127.0.0.1 is already in use; pick other ports (tools/analytics-up.sh DIR HTTP_PORT TCP_PORT)" >&2
      exit 1
    fi
  done
  # Every player's kept connection holds one of the server's connection threads while it stays
  # open (keep_alive_timeout after its last request), so the cap must exceed the number of players
  # sending more often than that; beyond it new connections wait in a queue of 64, then are refused.
  local max_connections=${PL_CH_MAX_CONNECTIONS:-16384}
  [[ "$max_connections" =~ ^[0-9]+$ ]] && [ "$max_connections" -ge 16 ] || { echo "clickhouse.sh: PL_CH_MAX_CONNECTIONS must be a whole number of at least 16" >&2; exit 2; }
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  mkdir -p "$dir/data" "$dir/tmp" "$dir/user_files" "$dir/log" "$dir/format_schemas"
  echo "$http_port" >"$dir/http_port"
  cat >"$dir/config.xml" <<EOF
<?xml version="1.0"?>
<yandex>
  <logger>
    <level>warning</level>
    <log>$dir/log/server.log</log>
    <errorlog>$dir/log/error.log</errorlog>
    <size>10M</size>
    <count>2</count>
  </logger>
  <listen_host>127.0.0.1</listen_host>
  <http_port>$http_port</http_port>
  <tcp_port>$tcp_port</tcp_port>
  <max_connections>$max_connections</max_connections>
  <listen_backlog>4096</listen_backlog>
  <keep_alive_timeout>10</keep_alive_timeout>
  <max_concurrent_queries>1000</max_concurrent_queries>
  <uncompressed_cache_size>268435456</uncompressed_cache_size>
  <mark_cache_size>268435456</mark_cache_size>
  <path>$dir/data/</path>
  <tmp_path>$dir/tmp/</tmp_path>
  <user_files_path>$dir/user_files/</user_files_path>
  <format_schema_path>$dir/format_schemas/</format_schema_path>
  <users_config>$dir/users.xml</users_config>
  <default_profile>default</default_profile>
  <default_database>default</default_database>
  <timezone>UTC</timezone>
  <mlock_executable>false</mlock_executable>
${PL_CH_CLUSTER:-}
</yandex>
EOF
  cat >"$dir/users.xml" <<EOF
<?xml version="1.0"?>
<yandex>
  <profiles><default><max_memory_usage>2000000000</max_memory_usage></default></profiles>
  <users>
    <default>
      <password></password>
      <networks><ip>127.0.0.1</ip></networks>
      <profile>default</profile>
      <quota>default</quota>
    </default>
  </users>
  <quotas><default><interval><duration>3600</duration><queries>0</queries><errors>0</errors>
    <result_rows>0</result_rows><read_rows>0</read_rows><execution_time>0</execution_time></interval></default></quotas>
</yandex>
EOF
  # Each connection is a descriptor: let the server have more than the cap (raising the hard
  # limit needs root; otherwise the server takes the hard limit it has).
  # Run as root, the server opens a kernel task-statistics socket on every thread it has (one per
  # open connection), which halves the connections its descriptors allow; without CAP_NET_ADMIN
  # (as under its own user) it opens none; they only feed per-query kernel statistics.
  local drop=()
  if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1; then
    drop=(setpriv --inh-caps=-net_admin --bounding-set=-net_admin)
  fi
  (cd "$dir" && raise_open_files $((max_connections * 2 + 4096)) \
    && exec "${drop[@]}" "$bin" --config-file="$dir/config.xml" >>"$dir/log/stdout.log" 2>&1) &
  local pid=$!
  echo "$pid" >"$dir/server.pid"
  # Up to 30 s for the server to answer /ping.
  local i
  for i in $(seq 1 300); do
    if ! alive "$pid"; then
      echo "clickhouse.sh: server exited at start; see $dir/log/" >&2
      tail -n 5 "$dir/log/error.log" "$dir/log/stdout.log" >&2 2>/dev/null || true
      rm -f "$dir/server.pid"
      exit 1
    fi
    if curl -s --max-time 1 "http://127.0.0.1:$http_port/ping" 2>/dev/null | grep -q "Ok" && alive "$pid" \
        && port_taken "$tcp_port"; then
      create_table
      retain
      echo "http://127.0.0.1:$http_port/"
      return 0
    fi
    sleep 0.1
  done
  echo "clickhouse.sh: server did not answer on port $http_port within 30 s" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
}

stop() {
  local signal=${1:-TERM} pid
  if ! pid=$(running_pid); then
    rm -f "$dir/server.pid"
    echo "stopped"
    return 0
  fi
  kill -"$signal" "$pid"
  local i
  for i in $(seq 1 150); do
    alive "$pid" || { rm -f "$dir/server.pid"; echo "stopped"; return 0; }
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  rm -f "$dir/server.pid"
  echo "stopped (killed)"
}


# N servers in DIR/shard0 ... on consecutive ports, as the shards of the cluster "pocketleap".
start_shards() {
  local n=$1 http_port=${2:-18123} tcp_port=${3:-19000} i xml
  [[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -ge 1 ] && [ "$n" -le 16 ] || { echo "clickhouse.sh: --shards takes 1 to 16" >&2; exit 2; }
  [[ "$http_port" =~ ^[0-9]+$ && "$tcp_port" =~ ^[0-9]+$ ]] || usage
  mkdir -p "$dir"
  xml="  <remote_servers><pocketleap>"
  for ((i = 0; i < n; i++)); do
    xml+="<shard><replica><host>127.0.0.1</host><port>$((tcp_port + i))</port></replica></shard>"
  done
  xml+="</pocketleap></remote_servers>"
  echo "$n" >"$dir/shards"
  for ((i = 0; i < n; i++)); do
    if ! PL_CH_CLUSTER="$xml" "$0" start "$dir/shard$i" $((http_port + i)) $((tcp_port + i)) >/dev/null; then
      echo "clickhouse.sh: shard $i did not start; stopping the others" >&2
      stop_all KILL >/dev/null
      exit 1
    fi
  done
  echo "http://127.0.0.1:$http_port/"
}

# Every shard's server, or the one server.
stop_all() {
  local n i
  n=$(cat "$dir/shards" 2>/dev/null) || { stop "$@"; return; }
  for ((i = 0; i < n; i++)); do "$0" "$([ "${1:-TERM}" = KILL ] && echo kill || echo stop)" "$dir/shard$i"; done
}

case "$cmd" in
  start)
    shift 2
    if [ "${1:-}" = --shards ]; then shift; start_shards "$@"
    elif [ "${3:-}" = --shards ]; then start_shards "$4" "$1" "$2"
    else start "$@"; fi ;;
  stop) stop_all ;;
  kill) stop_all KILL ;;
  status)
    if pid=$(running_pid); then echo "running http://127.0.0.1:$(http_port_of)/ (pid $pid)"; else echo "stopped"; exit 1; fi ;;
  query) [ $# -ge 3 ] || usage; query "$3" ;;
  retain) running_pid >/dev/null || { echo "clickhouse.sh: no server running in $dir" >&2; exit 1; }; retain ;;
  *) usage ;;
esac
