#!/usr/bin/env bash
# wrk (a second load generator, not ours) against pursuit-server and then pursuit-bare-server on
# the same cores, over TLS with keep-alive: the game state (a read) and the position report, both
# through players.lua over the real players of games that pursuit-load set up on the server.
# Prints, per run, wrk's throughput and latency, the answers that were not 2xx (none allowed),
# the cores each side used, and whether the generator stayed under 80 % of its cores.
# Usage: bench/wrk/cross_check.sh [SECONDS] [CONNECTIONS]
# Environment: SERVER_CPUS, LOAD_CPUS (taskset lists; default 4-5 and 6-11), BUILD (the build
# tree with pursuit-server, pursuit-load and pursuit-bare-server; default build).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
duration="${1:-8}"
connections="${2:-64}"
SERVER_CPUS="${SERVER_CPUS:-4-5}"
LOAD_CPUS="${LOAD_CPUS:-6-11}"
BUILD="${BUILD:-build}"
load_cores="$(taskset -c "$LOAD_CPUS" nproc)"
source bench/load/scratch.sh
source bench/load/listening_at.sh
make_certificate "$work"
ulimit -n "$(ulimit -Hn)"

run() {  # label, origin, request
  local before after
  before=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  PLAYERS="$work/players" REQUEST="$3" /usr/bin/time -f "%U %S" -o "$work/time" \
    taskset -c "$LOAD_CPUS" wrk -t"$load_cores" -c"$connections" -d"${duration}s" --latency \
    -s bench/wrk/players.lua "$2" >"$work/out"
  after=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  local rate p50 p99 bad gen
  rate=$(awk '/^Requests\/sec/ { print $2 }' "$work/out")
  p50=$(awk '$1 == "50%" { print $2 }' "$work/out")
  p99=$(awk '$1 == "99%" { print $2 }' "$work/out")
  bad=$(sed -n 's/^answers not 2xx: \([0-9]*\).*/\1/p' "$work/out")
  gen=$(awk -v d="$duration" '{ printf "%.2f", ($1 + $2) / d }' "$work/time")
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$3" "$rate" "$p50" "$p99" "$bad" \
    "$(awk -v a="$after" -v b="$before" -v t="$(getconf CLK_TCK)" -v d="$duration" \
      'BEGIN { printf "%.2f", (a - b) / t / d }')" "$gen" \
    "$(awk -v g="$gen" -v c="$load_cores" -v b="$bad" 'BEGIN { print (g <= 0.8 * c && b == 0) ? "yes" : "NOT valid" }')"
}

mkdir "$work/data"
taskset -c "$SERVER_CPUS" "$BUILD/server/pursuit-server" --listen 127.0.0.1:0 --data "$work/data" \
  --cert "$work/cert.pem" --key "$work/key.pem" >"$work/server.log" 2>&1 &
pid=$!
pids+=("$pid")
origin="$(listening_at "$work/server.log")"
taskset -c "$LOAD_CPUS" "$BUILD/bench/load/pursuit-load" --config config/client.json \
  --ca "$work/cert.pem" --threads "$load_cores" --warmup 1 --duration 2 --clients 256 \
  --connections 1 --base-url "$origin/api" --save-bodies "$work/bodies" \
  --save-players "$work/players" >"$work/setup.log"
{
  printf 'server\trequest\treq/s\tp50\tp99\tnot_2xx\tserver_cores\tgenerator_cores\tvalid\n'
  run pursuit-server "$origin" state
  run pursuit-server "$origin" report
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  taskset -c "$SERVER_CPUS" "$BUILD/bench/load/pursuit-bare-server" --listen 127.0.0.1:0 \
    --cert "$work/cert.pem" --key "$work/key.pem" --bodies "$work/bodies" >"$work/bare.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  origin="$(listening_at "$work/bare.log")"
  run pursuit-bare-server "$origin" state
  run pursuit-bare-server "$origin" report
} >"$work/table"
echo "wrk cross-check: $(nproc) cores; servers on $SERVER_CPUS ($(taskset -c "$SERVER_CPUS" nproc))," \
  "wrk on $LOAD_CPUS ($load_cores threads), $connections connections, ${duration} s," \
  "$(wc -l <"$work/players") players of $(cut -d' ' -f1 "$work/players" | sort -u | wc -l) games;" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
column -t -s $'\t' "$work/table"
awk -F'\t' '$1 == "pursuit-server" { s[$2] = $3; v[$2] = $9 } $1 == "pursuit-bare-server" { b[$2] = $3; w[$2] = $9 }
  END { for (r in s) if (v[r] == "yes" && w[r] == "yes") printf "%s: %.2f of the bare server\n", r, s[r] / b[r]
        else printf "%s: NOT valid, no ratio\n", r }' "$work/table"
