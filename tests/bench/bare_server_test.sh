#!/usr/bin/env bash
# pursuit-bare-server as the load benchmark runs it: on one core under taskset it serves on one
# network thread (the cores it may use, not the machine's), through pursuit-server's own HTTPS
# front (its Server header, keep-alive), with each function's body exactly as read.
# Usage: bare_server_test.sh PURSUIT-BARE-SERVER
set -euo pipefail
bare="$1"
source "$(dirname "$0")/bare_server_fixture.sh"
printf '{"Players":[],"centerX":1.5}' >"$work/bodies/GetPlayerData.body"
printf '[]' >"$work/bodies/GetItems.body"

core="$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')"  # the first core this test may use
start_bare taskset -c "$core" "$bare"
grep -q "with 1 threads, 2 bodies" "$work/bare.log" || fail "not one thread on one core"

# Two functions and an unknown one on one kept-alive connection.
curl -sS --max-time 10 --cacert "$work/cert.pem" -D "$work/headers" \
  -o "$work/state" "$origin/api/GetPlayerData?gameId=g&trace=0" \
  -o "$work/items" "$origin/api/GetItems?gameId=g" \
  -o "$work/none" -w '%{http_code} %{num_connects}\n' "$origin/api/NoSuchThing" >"$work/codes"
cmp -s "$work/state" "$work/bodies/GetPlayerData.body" || fail "the game state's body differs"
cmp -s "$work/items" "$work/bodies/GetItems.body" || fail "the items' body differs"
[ "$(tail -1 "$work/codes")" = "404 0" ] || fail "unknown function or a new connection: $(cat "$work/codes")"
grep -qi '^server: pursuit-server' "$work/headers" || fail "not pursuit-server's HTTPS front"
grep -qi '^content-type: application/json' "$work/headers" || fail "no JSON content type"
echo "ok"
