#!/usr/bin/env bash
# Load benchmark of pursuit-server: simulated phones in games of eight, polling as the game scene
# does over kept-alive TLS connections. Four runs, each on a fresh database:
#   1. 1,000 clients at the phones' own pace,
#   2. more clients at the same pace, in steps (2,000, 5,000, 10,000 by default), until a step
#      misses p99 < 50 ms or has errors: the largest that held is what this machine holds,
#   3. saturated: every connection asks again as soon as it has its answer, one connection a
#      phone whose requests come in the paced runs' mix,
#   4. the same saturated load against pursuit-bare-server, which answers fixed bodies captured
#      in run 3 through pursuit-server's own HTTPS front, so the ratio of 3 to 4 is what the
#      game's rules and storage cost,
#   5. the largest paced step of run 2 against pursuit-bare-server: the latency that the
#      machine, TLS and the generator alone allow at that many clients.
# It prints one table and the goals. A run whose generator used more than 80 % of its cores is
# marked not valid: its figures may be the generator's limit, not the server's. Usage:
#   bench/load.sh [--max-clients N] [--saturate-clients N] [--warmup S] [--duration S]
#                 [--instances K]
# Environment: SERVER_CPUS and LOAD_CPUS (taskset lists; default: the first half of the cores
# for the servers, the rest for the generator), LOAD_THREADS (the generator's threads),
# SERVER_ARGS (more arguments for every pursuit-server, such as a shared database).
# --instances K starts K servers side by side and spreads the clients over them; the players of
# one game then meet on different instances, which needs a store the instances share.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

max_clients=10000
saturate_clients=256
warmup=10
duration=30
instances=1
while (($#)); do
  case "$1" in
    --max-clients) max_clients="$2"; shift 2 ;;
    --saturate-clients) saturate_clients="$2"; shift 2 ;;
    --warmup) warmup="$2"; shift 2 ;;
    --duration) duration="$2"; shift 2 ;;
    --instances) instances="$2"; shift 2 ;;
    *) echo "usage: bench/load.sh [--max-clients N] [--saturate-clients N] [--warmup S]" \
            "[--duration S] [--instances K]" >&2; exit 2 ;;
  esac
done

cores="$(nproc)"
half=$((cores / 2))
SERVER_CPUS="${SERVER_CPUS:-0-$((half - 1))}"
LOAD_CPUS="${LOAD_CPUS:-$half-$((cores - 1))}"
LOAD_THREADS="${LOAD_THREADS:-$((cores - half))}"
SERVER_ARGS="${SERVER_ARGS:-}"
load_cores="$(taskset -c "$LOAD_CPUS" nproc)"
server_cores="$(taskset -c "$SERVER_CPUS" nproc)"

scripts/setup
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build build --target pursuit-server pursuit-load pursuit-bare-server -j4 >&2
server_bin=build/server/pursuit-server
load_bin=build/bench/load/pursuit-load
bare_bin=build/bench/load/pursuit-bare-server

# Four connections a phone, on both ends of loopback: as many descriptors as allowed. Where the
# limit is too low for four, a step runs with one connection a client (its four requests one
# after another, each still measured from when it was due) and the table says so.
ulimit -Hn 1048576 2>/dev/null || true
ulimit -n "$(ulimit -Hn)"
fd_limit="$(ulimit -n)"
connections_for() {  # clients
  if (($1 * 4 + 500 <= fd_limit)); then echo 4; elif (($1 * 2 + 500 <= fd_limit)); then echo 2; else echo 1; fi
}

source bench/load/scratch.sh


source bench/load/listening_at.sh
make_certificate "$work"

urls=()
server_pids=()
start_servers() {  # run name
  urls=()
  server_pids=()
  for i in $(seq 1 "$instances"); do
    local data log
    data="$work/$1-data-$i"
    log="$work/$1-server-$i.log"
    mkdir -p "$data"
    # shellcheck disable=SC2086
    taskset -c "$SERVER_CPUS" "$server_bin" --listen 127.0.0.1:0 --data "$data" \
      --cert "$work/cert.pem" --key "$work/key.pem" $SERVER_ARGS >"$log" 2>&1 &
    pids+=("$!")
    server_pids+=("$!")
    urls+=("$(listening_at "$log")/api")
  done
}

stop_servers() {
  for p in "${server_pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
}

run_load() {  # label, then pursuit-load arguments
  local label="$1"
  shift
  local targets=()
  for u in "${urls[@]}"; do targets+=(--base-url "$u"); done
  for p in "${server_pids[@]}"; do targets+=(--server-pid "$p"); done
  echo "== $label" >&2
  taskset -c "$LOAD_CPUS" "$load_bin" --config config/client.json --ca "$work/cert.pem" \
    --threads "$LOAD_THREADS" --warmup "$warmup" --duration "$duration" \
    --label "$label" --results "$work/results.tsv" "${targets[@]}" "$@" >&2 || true
}

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"

start_servers paced-1000
run_load "paced-1000" --clients 1000
stop_servers

held() {  # label: the step met p99 < 50 ms with no errors and nobody left out
  awk -F'\t' -v l="$1" '$1 == l && $7 < 50 && $10 == 0 && $11 == 0 { ok = 1 } END { exit !ok }' \
    "$work/results.tsv" 2>/dev/null
}
largest=1000
for n in 2000 5000 10000 20000; do
  if ((n > max_clients)); then n="$max_clients"; fi
  largest="$n"
  start_servers "paced-$n"
  run_load "paced-$n" --clients "$n" --connections "$(connections_for "$n")"
  stop_servers
  if ! held "paced-$n" || ((n >= max_clients)); then break; fi
done

start_servers saturated
run_load "saturated-server" --saturate --clients "$saturate_clients" --save-bodies "$work/bodies" \
  --connections 1
stop_servers

taskset -c "$SERVER_CPUS" "$bare_bin" --listen 127.0.0.1:0 --cert "$work/cert.pem" \
  --key "$work/key.pem" --bodies "$work/bodies" >"$work/bare.log" 2>&1 &
pids+=("$!")
server_pids=("$!")
urls=("$(listening_at "$work/bare.log")/api")
run_load "saturated-bare" --saturate --no-setup --clients "$saturate_clients" --connections 1
run_load "bare-paced-$largest" --no-setup --clients "$largest" \
  --connections "$(connections_for "$largest")"
stop_servers

echo
echo "pursuit-server load benchmark: $cores cores on this machine; servers on cores $SERVER_CPUS" \
  "($server_cores), generator on cores $LOAD_CPUS ($load_cores, $LOAD_THREADS threads);" \
  "$instances instance(s);" \
  "load average before: $load_before; descriptor limit $fd_limit"
echo "measured $duration s after $warmup s of warm-up; latency from when each request was due"
{
  printf 'run\tmode\tclients\tconns\treq/s\tp50_ms\tp99_ms\tp99.9_ms\tmax_ms\terrors\tleft_out\tserver_cores\tserver_MiB\tpeak_MiB\tgenerator_cores\tload_avg\tvalid\n'
  cat "$work/results.tsv" 2>/dev/null || true
} | awk -F'\t' -v lc="$load_cores" 'BEGIN { OFS="\t" } NR == 1 { print; next }
  { for (i = 6; i <= 9; i++) $i = sprintf("%.2f", $i); for (i = 12; i <= 16; i++) $i = sprintf("%.1f", $i)
    $17 = $15 > 0.8 * lc ? "NOT valid" : "yes"; print }' |
  column -t -s $'\t'
echo "valid: the generator used at most 80 % of its $load_cores cores"
awk -F'\t' '$2 == "saturated" { print "mix of " $1 ": " $17 }' "$work/results.tsv"

awk -F'\t' -v lc="$load_cores" '
  { ok[$1] = $15 <= 0.8 * lc }
  $1 == "paced-1000" { p1 = $7; e1 = $10 + $11; seen1 = 1 }
  $1 ~ /^paced-/ { n = $3; if ($7 < 50 && $10 + $11 == 0 && ok[$1] && n > held) held = n
    if (n > tried) { tried = n; pt = $7; et = $10 + $11; tl = $1 } }
  $1 == "saturated-server" { ss = $5 }
  $1 == "saturated-bare" { sb = $5 }
  $1 ~ /^bare-paced-/ { bn = $3; bp = $7; be = $10 + $11; bl = $1 }
  function verdict(ok) { return ok ? "met" : "NOT met" }
  function valid(run) { return ok[run] ? "" : " (NOT valid: the generator above 80 % of its cores)" }
  END {
    print ""
    if (seen1) printf "goal: 1,000 clients at p99 < 10 ms with no errors: p99 %.2f ms, %d errors: %s%s\n", p1, e1, verdict(p1 < 10 && e1 == 0 && ok["paced-1000"]), valid("paced-1000")
    printf "goal: 10,000 clients at p99 < 50 ms: the most that held was %d clients (largest step %d: p99 %.2f ms, %d errors%s): %s\n", held, tried, pt, et, valid(tl), verdict(held >= 10000)
    if (bn > 0) printf "floor: pursuit-bare-server at the pace of %d clients: p99 %.2f ms, %d errors%s\n", bn, bp, be, valid(bl)
    if (sb > 0 && ok["saturated-server"] && ok["saturated-bare"])
      printf "goal: saturated throughput at least half the bare server'"'"'s: %d / %d requests/s = %.2f: %s\n", ss, sb, ss / sb, verdict(ss >= sb / 2)
    else if (sb > 0)
      printf "goal: saturated throughput against the bare server: NOT valid, no ratio: the generator was above 80 %% of its cores in %s\n", ok["saturated-server"] ? "the bare run" : "the server run"
  }' "$work/results.tsv"
