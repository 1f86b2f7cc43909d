#!/usr/bin/env bash
# Stops the analytics server that tools/analytics-up.sh started in DIR, by the process id it
# saved there (SIGTERM, then SIGKILL after 15 s). The data in DIR stays for the next start.
#
#   tools/analytics-down.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ne 1 ]; then
  sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
exec "$here/clickhouse.sh" stop "$1"
