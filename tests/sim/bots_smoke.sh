#!/usr/bin/env bash
# Bots against the real server, end to end: two bots wait for a new game near a point, a third
# creates one there and starts it once all three are in, and they play it to a winner. Both
# runs must end with status 0 and name the winner.
set -euo pipefail
server="$1"
bots="$2"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$server" --listen 127.0.0.1:0 --data "$work/data" >"$work/server.log" 2>&1 &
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
  --reveal 2 --minutes 1 --radius 60 --speed 4 --seed 2 >"$work/creator.out" 2>&1 || {
  echo "the creating bot failed:"; cat "$work/creator.out" "$work/joiners.out" "$work/server.log"
  exit 1
}
wait "$joiners" || { echo "the joining bots failed:"; cat "$work/joiners.out"; exit 1; }
cat "$work/creator.out" "$work/joiners.out"
grep -q "created game" "$work/creator.out"
grep -q "Bot 2 joined game" "$work/joiners.out"
grep -Eq "the (Outlaw|Bounty Hunters) won" "$work/creator.out"
grep -Eq "the (Outlaw|Bounty Hunters) won" "$work/joiners.out"
