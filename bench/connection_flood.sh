#!/bin/sh
# Memory of pursuit-server under a flood of idle TLS connections: its resident set after start,
# with CONNECTIONS idle keep-alive connections held (each has made one request), and again a few
# seconds after they all closed. The server lets a connection's TLS buffers and read buffer go
# while it waits, and gives the freed memory back to the system after a drop in connections.
# Usage: bench/connection_flood.sh [SERVER] [CONNECTIONS] [BODY]   (SERVER defaults to the
# repository's build/server/pursuit-server; CONNECTIONS to 10000, and both sides need that many
# descriptors; BODY, bytes each connection's one request carries as a POST, to 0: a GET)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
server=${1:-$root/build/server/pursuit-server}
connections=${2:-10000}
body=${3:-0}
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
ulimit -n $((connections + 1000))

"$server" --listen 127.0.0.1:0 --data "$work/data" >"$work/log" 2>&1 &
pid=$!
for _ in $(seq 1 100); do
  port=$(sed -n 's/.*listening on https:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { cat "$work/log" >&2; exit 1; }

python3 - "$port" "$connections" "$pid" "$body" <<'PY'
import socket, ssl, sys, time
port, n, pid, body = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
def rss_mb():
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
ctx = ssl.create_default_context()
ctx.check_hostname = False
ctx.verify_mode = ssl.CERT_NONE
request = b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"
if body:  # answered 405, after the whole body was read
    request = b"POST /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n" % body + b"x" * body
print(f"after start:              {rss_mb():7.1f} MB")
held = []
for _ in range(n):
    s = ctx.wrap_socket(socket.create_connection(("127.0.0.1", port)))
    s.sendall(request)
    s.recv(4096)
    held.append(s)
peak = rss_mb()
print(f"{n} idle connections:   {peak:7.1f} MB  ({(peak * 1024 * 1024) / n / 1024:.1f} KB each over nothing)")
for s in held:
    s.close()
held.clear()
time.sleep(4)  # the server's once-a-second check sees the drop
print(f"4 s after they closed:    {rss_mb():7.1f} MB")
PY
