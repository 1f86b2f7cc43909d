#!/usr/bin/env bash
# Starts a ClickHouse server for the game's analytics on the loopback interface, with its data,
# config and log in DIR, and creates the events table. Installs Debian's clickhouse-server first
# (through tools/install-deps.sh --analytics) when it is missing. Prints the address for
# "analytics_url". Fails (exit 1, with the reason) when either port is already in use or the
# server does not come up on them; it never creates the table on another server.
#
#   tools/analytics-up.sh DIR [HTTP_PORT [TCP_PORT]]      ports default to 18123 and 19000
#   tools/analytics-up.sh DIR [HTTP_PORT TCP_PORT] --shards N   N servers as the shards of one cluster
#
# Stop it with tools/analytics-down.sh DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 1 ]; then
  sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
if [ -z "${PL_CLICKHOUSE_SERVER:-}" ] && ! command -v clickhouse-server >/dev/null 2>&1 \
    && [ ! -x /usr/sbin/clickhouse-server ]; then
  echo "analytics-up: clickhouse-server is missing; installing the project's packages" >&2
  "$here/install-deps.sh" --analytics
fi
exec "$here/clickhouse.sh" start "$@"
