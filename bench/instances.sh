#!/usr/bin/env bash
# Several pursuit-server instances on one PostgreSQL database against the SQLite default, side
# by side in one run: the same simulated phones (pursuit-load, games of eight spread over the
# instances, so the players of one game meet on different instances) first at the phones' own
# pace, then saturating. Each run on a fresh database of a durable throw-away cluster (fsync
# and synchronous commits on, as SQLite's "full").
#
#   bench/instances.sh [--clients N] [--saturate-clients N] [--goal-clients N] [--warmup S]
#                      [--duration S] [--instances "1 2 4"]
#
# Then the saturated runs once more with commits that do not wait for the disk (SQLite's
# synchronous "normal", PostgreSQL's synchronous_commit off): what is left is processor time
# and locks, so the two rows side by side say how much of the limit is the disk's flushes.
#
# Beside pursuit-load's figures it reports where the time goes: the processor time of the
# instances and of PostgreSQL (in cores), the transactions PostgreSQL rolled back (a lost race
# that the store ran again), how many backends were waiting on a lock, on average, in samples
# taken every half second, and the statements that took most of PostgreSQL's time in each
# saturated run (pg_stat_statements). Last, the goals' rows: the saturated ratios and
# --goal-clients phones (10,000, one connection each) at their own pace over two instances.
# Environment, taskset lists: SERVER_CPUS (default the first half of the cores), LOAD_CPUS (the
# generator; default the rest), DB_CPUS (PostgreSQL; default SERVER_CPUS) and INSTANCE_CPUS
# (one list per instance, space-separated, taken in turn; default SERVER_CPUS for each);
# SERVER_BIN runs another build of pursuit-server (to compare with an older one);
# PG_CONNECTIONS sets each instance's pgConnections (default 0: from its cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

clients=1000
saturate_clients=128
goal_clients=10000
warmup=5
duration=20
instance_counts="1 2 4"
while (($#)); do
  case "$1" in
    --clients) clients="$2"; shift 2 ;;
    --saturate-clients) saturate_clients="$2"; shift 2 ;;
    --goal-clients) goal_clients="$2"; shift 2 ;;
    --warmup) warmup="$2"; shift 2 ;;
    --duration) duration="$2"; shift 2 ;;
    --instances) instance_counts="$2"; shift 2 ;;
    *) sed -n '2,25s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
  esac
done

cores="$(nproc)"
half=$((cores / 2))
SERVER_CPUS="${SERVER_CPUS:-0-$((half - 1))}"
LOAD_CPUS="${LOAD_CPUS:-$half-$((cores - 1))}"
DB_CPUS="${DB_CPUS:-$SERVER_CPUS}"
read -r -a instance_cpus <<<"${INSTANCE_CPUS:-$SERVER_CPUS}"
load_threads="$(($(taskset -c "$LOAD_CPUS" nproc)))"

scripts/setup
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build build --target pursuit-server pursuit-load -j4 >&2
server_bin="${SERVER_BIN:-build/server/pursuit-server}"
load_bin=build/bench/load/pursuit-load

ulimit -Hn 1048576 2>/dev/null || true
ulimit -n "$(ulimit -Hn)"

work="$(mktemp -d)"
state="$work/cluster.state"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  scripts/pg-cluster stop "$state"
  rm -rf "$work"
}
trap cleanup EXIT

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj /CN=localhost -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

cluster_url="$(taskset -c "$DB_CPUS" scripts/pg-cluster start --durable "$state")"
cluster_dir="$(sed -n 's/^dir=//p' "$state")"
admin_url="${cluster_url%/pursuit}/postgres"
psql_admin() { psql -qAtX "$admin_url" -c "$1"; }
psql_admin "CREATE EXTENSION IF NOT EXISTS pg_stat_statements"

postmaster_pid() { head -1 "$cluster_dir/data/postmaster.pid"; }
# Processor seconds of PostgreSQL: the postmaster and every process it started.
pg_cpu_seconds() {
  local pm ticks=0 pid
  pm="$(postmaster_pid)"
  for pid in "$pm" $(ps -o pid= --ppid "$pm"); do
    if [ -r "/proc/$pid/stat" ]; then
      ticks=$((ticks + $(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)))
    fi
  done
  echo "$ticks $(getconf CLK_TCK)" | awk '{printf "%.2f", $1 / $2}'
}

source bench/load/listening_at.sh

urls=()
server_pids=()
start_servers() {  # name, count, database setting, sqlite synchronous
  urls=()
  server_pids=()
  for i in $(seq 1 "$2"); do
    local data="$work/$1-data-$i" log="$work/$1-server-$i.log"
    mkdir -p "$data"
    # Each instance as it would run on a machine of its own: a thread per core it may use. When
    # fewer lists than instances are given they share them, which is the contention measured.
    local cpus="${instance_cpus[$(((i - 1) % ${#instance_cpus[@]}))]}"
    local threads
    threads="$(taskset -c "$cpus" nproc)"
    local cfg="$work/$1-server-$i.json"
    sed "s/\"threads\": 0/\"threads\": $threads/" config/server.json >"$cfg"
    sed -i "s|\"clientConfig\": \"client.json\"|\"clientConfig\": \"$root/config/client.json\"|" "$cfg"
    sed -i "s|\"sqliteSynchronous\": \"full\"|\"sqliteSynchronous\": \"$4\"|" "$cfg"
    sed -i "s|\"pgConnections\": 0|\"pgConnections\": ${PG_CONNECTIONS:-0}|" "$cfg"
    taskset -c "$cpus" "$server_bin" --config "$cfg" --listen 127.0.0.1:0 --data "$data" \
      --cert "$work/cert.pem" --key "$work/key.pem" --database "$3" >"$log" 2>&1 &
    pids+=("$!")
    server_pids+=("$!")
    urls+=("$(listening_at "$log")/api")
  done
}

stop_servers() {
  for p in "${server_pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  server_pids=()
}

# Backends waiting on a lock, sampled until the file `stop` appears; prints the mean and the
# mean of the active ones.
sample_locks() {  # stop file, output file
  local n=0 waiting=0 active=0 line
  while [ ! -e "$1" ]; do
    line="$(psql_admin "SELECT count(*) FILTER (WHERE wait_event_type = 'Lock'),
      count(*) FILTER (WHERE state = 'active') FROM pg_stat_activity
      WHERE datname LIKE 'bench_%' AND pid <> pg_backend_pid()" 2>/dev/null || echo "0|0")"
    waiting=$((waiting + ${line%|*}))
    active=$((active + ${line#*|}))
    n=$((n + 1))
    sleep 0.5
  done
  awk -v w="$waiting" -v a="$active" -v n="$n" 'BEGIN { printf "%.2f\t%.2f\n", w / n, a / n }' >"$2"
}

pg_stats() {  # database: committed and rolled back transactions so far
  psql_admin "SELECT xact_commit, xact_rollback FROM pg_stat_database WHERE datname = '$1'" |
    tr '|' '\t'
}

printf 'run\tmode\tclients\tconns\treq/s\tp50_ms\tp99_ms\tp99.9_ms\tmax_ms\terrors\tleft_out\tserver_cores\tserver_MiB\tpeak_MiB\tgenerator_cores\tload_avg\tdb_cores\trollbacks\tcommits\tlock_waiters\tdb_active\n' \
  >"$work/table.tsv"
: >"$work/statements.txt"

run=0
mix=""
measure() {  # label, instance count, database kind (sqlite or postgres), durable or relaxed,
           # mode arguments...
  local label="$1" count="$2" kind="$3" sync="$4"
  shift 4
  run=$((run + 1))
  local database db_name="" sqlite_sync=full
  if [ "$kind" = postgres ]; then
    db_name="bench_$run"
    psql_admin "CREATE DATABASE $db_name"
    if [ "$sync" = relaxed ]; then psql_admin "ALTER DATABASE $db_name SET synchronous_commit = off"; fi
    psql_admin "SELECT pg_stat_statements_reset()" >/dev/null
    database="${cluster_url%/pursuit}/$db_name"
  else
    database="sqlite:pursuit.db"
    if [ "$sync" = relaxed ]; then sqlite_sync=normal; fi
  fi
  start_servers "$label" "$count" "$database" "$sqlite_sync"
  local targets=()
  for u in "${urls[@]}"; do targets+=(--base-url "$u"); done
  for p in "${server_pids[@]}"; do targets+=(--server-pid "$p"); done

  local before_cpu before_stats="0	0" stop="$work/$label.stop" locks="$work/$label.locks"
  before_cpu="$(pg_cpu_seconds)"
  [ -n "$db_name" ] && before_stats="$(pg_stats "$db_name")"
  rm -f "$stop"
  sample_locks "$stop" "$locks" &
  local sampler=$!
  local started=$SECONDS
  echo "== $label" >&2
  taskset -c "$LOAD_CPUS" "$load_bin" --config config/client.json --ca "$work/cert.pem" \
    --threads "$load_threads" --warmup "$warmup" --duration "$duration" \
    --label "$label" --results "$work/$label.tsv" "${targets[@]}" "$@" >&2 || true
  local elapsed=$((SECONDS - started))
  touch "$stop"
  wait "$sampler" || true
  local after_cpu after_stats="0	0"
  after_cpu="$(pg_cpu_seconds)"
  [ -n "$db_name" ] && after_stats="$(pg_stats "$db_name")"
  stop_servers

  # PostgreSQL's share over the whole run (set-up and warm-up included), as cores.
  local db_cores="-" rollbacks="-" commits="-" lock_line="-	-"
  if [ -n "$db_name" ]; then
    db_cores="$(awk -v a="$after_cpu" -v b="$before_cpu" -v t="$elapsed" \
      'BEGIN { printf "%.2f", (a - b) / (t > 0 ? t : 1) }')"
    commits=$(($(cut -f1 <<<"$after_stats") - $(cut -f1 <<<"$before_stats")))
    rollbacks=$(($(cut -f2 <<<"$after_stats") - $(cut -f2 <<<"$before_stats")))
    lock_line="$(cat "$locks")"
    if [ "$1" = --saturate ]; then
      {
        echo "$label: the statements that took most of PostgreSQL's time (ms in all, calls, ms each)"
        psql_admin "SELECT round(s.total_exec_time)::bigint, s.calls,
            round((s.total_exec_time / s.calls)::numeric, 3), left(regexp_replace(s.query, '\s+', ' ', 'g'), 90)
          FROM pg_stat_statements s JOIN pg_database d ON d.oid = s.dbid
          WHERE d.datname = '$db_name' ORDER BY s.total_exec_time DESC LIMIT 8" |
          awk -F'|' '{ printf "  %9d %9d %8.3f  %s\n", $1, $2, $3, $4 }'
      } >>"$work/statements.txt"
    fi
  fi
  # pursuit-load's own columns, without the last one (the mix of requests, printed apart).
  if [ -s "$work/$label.tsv" ]; then
    printf '%s\t%s\t%s\t%s\t%s\n' "$(cut -f1-16 "$work/$label.tsv")" "$db_cores" "$rollbacks" \
      "$commits" "$lock_line" >>"$work/table.tsv"
    if [ "$1" = --saturate ] && [ -z "$mix" ]; then mix="$(cut -f17 "$work/$label.tsv")"; fi
  fi
}

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
# What one flush of the disk costs here: the ceiling of a database that waits for each commit.
fsync_rate="$("$(pg_config --bindir 2>/dev/null || echo /usr/lib/postgresql/15/bin)/pg_test_fsync" \
  -s 2 -f "$work/fsync-test" 2>/dev/null | awk '/fdatasync .*ops\/sec/ { print $2; exit }')"
measure "sqlite-1-paced" 1 sqlite durable --clients "$clients"
for k in $instance_counts; do
  measure "postgres-$k-paced" "$k" postgres durable --clients "$clients"
done
for sync in durable relaxed; do
  suffix=""
  [ "$sync" = relaxed ] && suffix="-nosync"
  measure "sqlite-1-saturated$suffix" 1 sqlite "$sync" --saturate --clients "$saturate_clients"
  for k in $instance_counts; do
    measure "postgres-$k-saturated$suffix" "$k" postgres "$sync" --saturate \
      --clients "$saturate_clients"
  done
done
# One connection a phone: four for 10,000 phones are more descriptors than many machines allow
# one process (`ulimit -Hn`), on the generator's side and on the instances'.
measure "postgres-2-paced-goal" 2 postgres durable --clients "$goal_clients" --connections 1

echo
echo "pursuit-server on SQLite and on PostgreSQL: $cores cores; instances on cores" \
  "${instance_cpus[*]} (taken in turn, a request thread per core), PostgreSQL on $DB_CPUS," \
  "generator on cores $LOAD_CPUS ($load_threads threads); load average before: $load_before," \
  "after: $(cut -d' ' -f1-3 /proc/loadavg); the disk: ${fsync_rate:-?} fdatasync a second" \
  "(pg_test_fsync)"
echo "each run $duration s after $warmup s of warm-up, a fresh database each; latency from when" \
  "each request was due; db_cores over the whole run, lock_waiters and db_active: backends" \
  "waiting on a lock and running a statement, mean of samples every 0.5 s"
awk -F'\t' 'BEGIN { OFS="\t" } NR == 1 { print; next }
  { for (i = 6; i <= 9; i++) $i = sprintf("%.2f", $i); for (i = 12; i <= 16; i++) $i = sprintf("%.1f", $i); print }' \
  "$work/table.tsv" | column -t -s $'\t'
echo "mix of the saturated runs: $mix"
echo
cat "$work/statements.txt"
echo

# The goals' rows, from the table above.
awk -F'\t' -v goal="$goal_clients" '
  NR > 1 { rate[$1] = $5; p99[$1] = $7; errors[$1] = $10 + $11 }
  function ratio(a, b) { return (a in rate) && (b in rate) && rate[b] > 0 ? sprintf("%.2f", rate[a] / rate[b]) : "-" }
  function row(measure, value, goal, met) { printf "%-62s %12s   %-22s %s\n", measure, value, goal, met }
  function atLeast(v, g) { return v == "-" ? "not run" : (v >= g ? "met" : "not met") }
  END {
    printf "%-62s %12s   %-22s %s\n", "goal", "measured", "wanted", ""
    r = ratio("postgres-1-saturated", "sqlite-1-saturated")
    row("PostgreSQL, 1 instance, saturated / SQLite, same cores", r, ">= 0.5", atLeast(r, 0.5))
    r = ratio("postgres-2-saturated", "postgres-1-saturated")
    row("PostgreSQL, 2 instances / 1 instance", r, ">= 1.8", atLeast(r, 1.8))
    r = ratio("postgres-4-saturated", "postgres-1-saturated")
    row("PostgreSQL, 4 instances / 1 instance", r, ">= 3.5", atLeast(r, 3.5))
    g = "postgres-2-paced-goal"
    if (g in rate) {
      ok = p99[g] < 50 && errors[g] == 0
      row(goal " phones at their own pace, 2 instances on PostgreSQL",
          sprintf("p99 %.1f ms, %d errors", p99[g], errors[g]), "p99 < 50 ms, 0 errors", ok ? "met" : "not met")
    }
  }' "$work/table.tsv"
