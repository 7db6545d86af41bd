#!/usr/bin/env bash
# pursuit-bare-server as the load benchmark runs it: on one core under taskset it serves on one
# network thread (the cores it may use, not the machine's), through pursuit-server's own HTTPS
# front (its Server header, keep-alive), with each function's body exactly as read.
# Usage: bare_server_test.sh PURSUIT-BARE-SERVER
set -euo pipefail
bare="$1"
work="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; cat "$work/bare.log" >&2 || true; exit 1; }

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj /CN=localhost -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
mkdir "$work/bodies"
printf '{"Players":[],"centerX":1.5}' >"$work/bodies/GetPlayerData.body"
printf '[]' >"$work/bodies/GetItems.body"

core="$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')"  # the first core this test may use
taskset -c "$core" "$bare" --listen 127.0.0.1:0 --cert "$work/cert.pem" --key "$work/key.pem" \
  --bodies "$work/bodies" >"$work/bare.log" 2>&1 &
pid=$!
origin=""
for _ in $(seq 1 100); do
  origin="$(sed -n 's/.*listening on \(https:\/\/[^ ]*\) with.*/\1/p' "$work/bare.log")"
  [ -n "$origin" ] && break
  kill -0 "$pid" 2>/dev/null || fail "pursuit-bare-server ended"
  sleep 0.1
done
[ -n "$origin" ] || fail "pursuit-bare-server did not say where it listens"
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
