# Sourced by the tests of pursuit-bare-server and of the wrk script: a folder of the test's own
# with a certificate and a folder of bodies, `fail`, and `start_bare [COMMAND PREFIX...]`, which
# starts BARE (set by the test) on a free port and sets `origin`; all ended at exit.
source "$(dirname "${BASH_SOURCE[0]}")/../../bench/load/listening_at.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../bench/load/scratch.sh"
fail() {
  echo "FAIL: $*" >&2
  cat "$work/bare.log" "$work/out" >&2 2>/dev/null || true
  exit 1
}
make_certificate "$work"
mkdir "$work/bodies"

start_bare() {  # command prefix (taskset ...), then pursuit-bare-server's own arguments
  "$@" --listen 127.0.0.1:0 --cert "$work/cert.pem" --key "$work/key.pem" \
    --bodies "$work/bodies" >"$work/bare.log" 2>&1 &
  pids+=("$!")
  origin="$(listening_at "$work/bare.log")"
}
