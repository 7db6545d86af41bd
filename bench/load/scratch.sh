# Sourced by the benchmarks and by the tests that start programs of their own: `work`, a folder
# of the script's own, and `pids`, the processes it starts in the background (each added with
# pids+=("$!")); at exit every one still running is stopped and the folder removed.
work="$(mktemp -d)"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
