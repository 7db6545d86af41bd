#!/usr/bin/env bash
# bench/wrk/players.lua as the cross-check runs it: over the players in its file it asks for the
# game state or sends position reports, and counts every answer that is not 2xx. Against a
# pursuit-bare-server that knows the game state but not the report, the reads have none and
# every report is counted.
# Usage: wrk_players_test.sh SOURCE-DIR PURSUIT-BARE-SERVER
set -euo pipefail
src="$1"
bare="$2"
command -v wrk >/dev/null || { echo "wrk is not installed (scripts/setup installs it)" >&2; exit 1; }
work="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; cat "$work/out" >&2 || true; exit 1; }

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj /CN=localhost -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
mkdir "$work/bodies"
printf '{"Players":[]}' >"$work/bodies/GetPlayerData.body"
printf 'g1 p1 47.0 8.0\ng1 p2 47.0 8.0\n' >"$work/players"
"$bare" --listen 127.0.0.1:0 --cert "$work/cert.pem" --key "$work/key.pem" --threads 1 \
  --bodies "$work/bodies" >"$work/bare.log" 2>&1 &
pid=$!
origin=""
for _ in $(seq 1 100); do
  origin="$(sed -n 's/.*listening on \(https:\/\/[^ ]*\) with.*/\1/p' "$work/bare.log")"
  [ -n "$origin" ] && break
  sleep 0.1
done
[ -n "$origin" ] || fail "pursuit-bare-server did not start"

PLAYERS="$work/players" REQUEST=state timeout 20 wrk -t1 -c2 -d1s -s "$src/bench/wrk/players.lua" \
  "$origin" >"$work/out"
grep -Eq '^answers not 2xx: 0 of [1-9][0-9]*$' "$work/out" || fail "the reads"
PLAYERS="$work/players" REQUEST=report timeout 20 wrk -t2 -c2 -d1s -s "$src/bench/wrk/players.lua" \
  "$origin" >"$work/out"
line="$(grep '^answers not 2xx' "$work/out")" || fail "no count of the reports"
read -r _ _ _ bad _ all _ <<<"$line"
[ "$bad" -gt 0 ] && [ "$bad" = "$all" ] || fail "not every refused report counted: $line"
grep -q 'NOT valid' <<<"$line" || fail "a run with refusals not marked"
echo ok
