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
source "$(dirname "$0")/bare_server_fixture.sh"
printf '{"Players":[]}' >"$work/bodies/GetPlayerData.body"
printf 'g1 p1 47.0 8.0\ng1 p2 47.0 8.0\n' >"$work/players"
start_bare "$bare" --threads 1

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
