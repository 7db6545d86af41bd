#!/bin/sh
# Start-up of pursuit-headless --fast against a local backend: wall time from process start
# until the main menu has taken a tap (the loading screen gone), and the peak memory.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]
set -eu
build=${1:-build}
runs=${2:-20}
work=$(mktemp -d)
trap 'kill "$backend" 2>/dev/null; rm -rf "$work"' EXIT

# A local backend that answers every function with an empty record.
python3 -c '
import http.server, sys
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"{}")
    do_POST = do_GET
    def log_message(self, *a): pass
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
' >"$work/port" 2>/dev/null &
backend=$!
while [ ! -s "$work/port" ]; do sleep 0.05; done
python3 -c "
import json; d = json.load(open('config/client.json'))
d['baseUrl'] = 'http://127.0.0.1:$(cat "$work/port")/api'
json.dump(d, open('$work/client.json', 'w'))"
printf 'until menuStart\nframes 10\ntap MenuSettings\nquit\n' >"$work/script"

python3 - "$build/src/app/pursuit-headless" "$work" "$runs" <<'PY'
import resource, subprocess, sys, time
exe, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
times = []
for i in range(runs):
    start = time.perf_counter()
    subprocess.run([exe, "--fast", "--config", f"{work}/client.json", "--prefs",
                    f"{work}/prefs{i}.json", "--script", f"{work}/script"],
                   check=True, capture_output=True)
    times.append((time.perf_counter() - start) * 1000)
times.sort()
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
print(f"start-up to an interactive menu: median {times[len(times) // 2]:.1f} ms, "
      f"max {times[-1]:.1f} ms over {runs} runs; peak memory {peak:.1f} MB")
PY
