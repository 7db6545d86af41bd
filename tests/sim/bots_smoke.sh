#!/usr/bin/env bash
# Bots against the real server, end to end: two bots wait for a new game near a point, a third
# creates one there and starts it once all three are in, and they play it to a winner. Both
# runs must end with status 0 and name the winner. The server's /metrics, scraped while the game
# runs and after it, must show what was played.
set -euo pipefail
server="$1"
bots="$2"
source "$(dirname "${BASH_SOURCE[0]}")/../../bench/load/scratch.sh"

"$server" --listen 127.0.0.1:0 --listen-metrics 127.0.0.1:0 --data "$work/data" \
  >"$work/server.log" 2>&1 &
pids+=("$!")
# The server names its port once it accepts connections, after writing client.json.
for _ in $(seq 1 100); do
  grep -q "listening on" "$work/server.log" && break
  sleep 0.1
done
config="$work/data/client.json"

near=52.0907,5.1214
"$bots" --config "$config" --bots 2 --near "$near" --seed 1 >"$work/joiners.out" 2>&1 &
joiners="$!"
pids+=("$joiners")
"$bots" --config "$config" --bots 1 --create --near "$near" --start-players 3 --head-start 2 \
  --reveal 2 --minutes 1 --radius 60 --speed 4 --seed 2 >"$work/creator.out" 2>&1 &
creator="$!"
pids+=("$creator")

metrics="$(grep -o 'metrics on http://[0-9.:]*/metrics' "$work/server.log" | cut -d' ' -f3)"
scrape() { curl -fsS "$metrics" >"$work/metrics.txt"; }
# The sample NAME{LABELS} of the last scrape, 0 when it has none.
figure() { awk -v k="$1" '$1 == k { v = $2 } END { print v + 0 }' "$work/metrics.txt"; }
# While the game runs: one game, its three players. It runs for a minute; the scrapes stop when
# the creating bot ends.
seen_running=0
while kill -0 "$creator" 2>/dev/null; do
  scrape
  if [ "$(figure pursuit_games_running)" = 1 ]; then
    seen_running=1
    break
  fi
  sleep 0.2
done
[ "$seen_running" = 1 ] || { echo "/metrics never showed the game running"; exit 1; }
players="$(figure pursuit_players_in_running_games)"
[ "$players" = 3 ] || { echo "players in running games: $players, not 3"; cat "$work/metrics.txt"; exit 1; }

wait "$creator" || {
  echo "the creating bot failed:"; cat "$work/creator.out" "$work/joiners.out" "$work/server.log"
  exit 1
}
wait "$joiners" || { echo "the joining bots failed:"; cat "$work/joiners.out"; exit 1; }
cat "$work/creator.out" "$work/joiners.out"
grep -q "created game" "$work/creator.out"
grep -q "Bot 2 joined game" "$work/joiners.out"
grep -Eq "the (Outlaw|Bounty Hunters) won" "$work/creator.out"
grep -Eq "the (Outlaw|Bounty Hunters) won" "$work/joiners.out"

# After the game: one creation, three joins (the creator joins its own game), the game over, every
# bot's connection shook hands.
scrape
check() {
  local got
  got="$(figure "$1")"
  awk -v g="$got" -v w="$3" "BEGIN { exit !(g $2 w) }" ||
    { echo "/metrics: $1 is $got, expected $2 $3"; cat "$work/metrics.txt"; exit 1; }
}
check 'pursuit_requests_total{function="CreateNewGame",status="200"}' == 1
check 'pursuit_requests_total{function="JoinGame",status="200"}' == 3
check 'pursuit_request_duration_seconds_count{function="JoinGame"}' == 3
check 'pursuit_requests_total{function="SendPlayerData",status="200"}' '>' 10
check pursuit_games_running == 0
check pursuit_players_in_running_games == 0
check 'pursuit_tls_handshakes_total{outcome="completed"}' '>=' 3
check pursuit_store_group_writes_count '>' 0
check pursuit_sqlite_log_bytes '>' 0
check pursuit_open_descriptors '>' 0
grep -E '^pursuit_(requests_total|games_|players_|tls_|store_commit_seconds_count)' "$work/metrics.txt"
