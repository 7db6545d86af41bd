#!/bin/sh
# Start-up of pursuit-headless --fast against a local keep-alive backend: from process start to
# the first frame in which the main menu takes a tap, as wall time, CPU time (user + system)
# and peak memory (maximum resident set), medians over RUNS runs, beside a bare process that
# only initialises libcurl. Goals: under 100 ms and under 30 MB. The wall time includes the
# runner's pacing: under --fast a frame with a request in flight waits for the network, at most
# 1/60 s of real time.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]   (from any folder; BUILD_DIR defaults to the
# repository's build-rel, else build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ge 1 ]; then
  build=$(cd "$1" && pwd)
elif [ -d "$root/build-rel" ]; then
  build=$root/build-rel
else
  build=$root/build
fi
runs=${2:-20}
work=$(mktemp -d)
backend=
trap '[ -n "$backend" ] && kill "$backend" 2>/dev/null; rm -rf "$work"' EXIT

# A local backend on HTTP/1.1 keep-alive that answers every function with an empty record.
python3 -c '
import http.server
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"{}")
    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.do_GET()
    def log_message(self, *a): pass
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
' >"$work/port" 2>/dev/null &
backend=$!
while [ ! -s "$work/port" ]; do sleep 0.05; done
python3 - "$root/config/client.json" "$work/client.json" "$(cat "$work/port")" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
d["baseUrl"] = f"http://127.0.0.1:{sys.argv[3]}/api"
json.dump(d, open(sys.argv[2], "w"))
PY
# Timed: up to the first frame in which a tap on the menu reaches it (the loading screen gone).
printf 'ready MenuSettings\ndump Title\nquit\n' >"$work/script"

python3 - "$build/src/app/pursuit-headless" "$build/bench/bare_curl_process" "$work" "$runs" <<'PY'
import json, os, subprocess, sys, time
exe, bare, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

shown = {}

def run(cmd):
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(p.pid, 0)
    wall = (time.perf_counter() - start) * 1000
    out = p.stdout.read().decode(errors="replace")
    err = p.stderr.read().decode(errors="replace")
    p.stdout.close()
    p.stderr.close()
    if status != 0:
        sys.exit(f"{cmd[0]} failed ({status}):\n{err}")
    if out:
        device = json.loads(out.splitlines()[0])["device"]
        shown["frame"], shown["clock"] = device["frame"], device["clock"]["real"]
    return wall, (usage.ru_utime + usage.ru_stime) * 1000, usage.ru_maxrss / 1024

def client(i, script):
    return [exe, "--fast", "--config", f"{work}/client.json", "--prefs", f"{work}/prefs{i}.json",
            "--script", f"{work}/{script}"]

median = lambda xs: sorted(xs)[len(xs) // 2]
rows = {"pursuit-headless": [run(client(i, "script")) for i in range(runs)],
        "bare libcurl process": [run([bare]) for _ in range(runs)]}
stats = {k: [median([r[c] for r in v]) for c in range(3)] for k, v in rows.items()}
print(f"median over {runs} runs      wall ms   CPU ms   peak MB")
for name, (wall, cpu, mem) in stats.items():
    print(f"{name:24} {wall:8.1f} {cpu:8.1f} {mem:9.1f}")
h, b = stats["pursuit-headless"], stats["bare libcurl process"]
print(f"{'ratio':24} {h[0] / b[0]:8.2f} {h[1] / b[1]:8.2f} {h[2] / b[2]:9.2f}")
print(f"the menu took its first tap in frame {shown['frame']}, {shown['clock']} s of simulated "
      "time; under --fast a frame with a request in flight waits for the network, at most 1/60 s")
print(f"goals: < 100 ms {'met' if h[0] < 100 else 'MISSED'}, < 30 MB {'met' if h[2] < 30 else 'MISSED'}")
PY
