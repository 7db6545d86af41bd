#!/usr/bin/env bash
# The Debian package as an operator gets it: built with cpack, unpacked into a temporary root
# with dpkg -x and run from there with the source and build trees out of reach (an empty tmpfs
# over them in a mount namespace of its own). Checks the package's control files, the unit with
# systemd-analyze (verify on the tree, security under a threshold), the service's user from the
# shipped sysusers.d file, --version of every program, and a short bot game against the
# unpacked server on its installed settings.
# usage: package_test.sh BUILD_DIR SOURCE_DIR PREFIX SYSCONFDIR EXPOSURE_THRESHOLD
set -euo pipefail
build="$1"
source_dir="$2"
prefix="$3"
sysconf="$4"
threshold="$5"  # tenths: 20 is an exposure of 2.0
source "$(dirname "${BASH_SOURCE[0]}")/../../bench/load/scratch.sh"
fail() { echo "FAIL $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb="$(echo "$work"/pkg/*.deb)"
root="$work/root"
dpkg -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"

# The settings are conffiles; the user is made at install; nothing starts or enables the unit.
for f in "$sysconf/pursuit/server.json" "$sysconf/pursuit/client.json"; do
  grep -qx "$f" "$work/control/conffiles" || fail "$f is no conffile"
  [ -f "$root$f" ] || fail "$f is not in the package"
done
grep -q "systemd-sysusers $prefix/lib/sysusers.d/pursuit.conf" "$work/control/postinst" ||
  fail "postinst makes no user"
if grep -Eq "systemctl (start|enable)|deb-systemd-invoke start" "$work/control/postinst"; then
  fail "postinst starts or enables the service"
fi
mkdir -p "$root/etc"
systemd-sysusers --root="$root" "$root$prefix/lib/sysusers.d/pursuit.conf"
grep -q "^pursuit:" "$root/etc/passwd" || fail "no user pursuit from sysusers.d"

# certbot's deploy hook where the README's game night calls it.
[ -x "$root$prefix/share/pursuit/pursuit-deploy-hook" ] || fail "no deploy hook in the package"

unit="$root$prefix/lib/systemd/system/pursuit-server.service"
[ -f "$unit" ] || fail "no unit in the package"
# The unit reloads with the machine's /bin/kill, which the package depends on (procps).
install -D /bin/kill "$root/bin/kill"
systemd-analyze verify --root="$root" --recursive-errors=no --man=no "$unit" ||
  fail "systemd-analyze verify"
systemd-analyze security --offline=yes --threshold="$threshold" "$unit" >"$work/security.txt" ||
  { cat "$work/security.txt"; fail "exposure over $threshold tenths"; }
grep "Overall exposure" "$work/security.txt"
grep -qx "ExecStart=$prefix/bin/pursuit-server --data /var/lib/pursuit" "$unit" ||
  fail "the unit runs no server from the package"

# From here on the trees the package was made from are gone: only the unpacked root remains.
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
export root prefix work port source_dir
unshare -m bash -euo pipefail -c '
  mount -t tmpfs none "$source_dir"
  bin="$root$prefix/bin"
  for p in pursuit-server pursuit-headless pursuit-bots pursuit-load pursuit-import-sqlite; do
    "$bin/$p" --version | grep -q "^$p " || { echo "FAIL $p --version"; exit 1; }
  done
  # Its own settings only: no --config. The listeners the settings put on 443, 80 and 9464 move
  # to free loopback ports.
  "$bin/pursuit-server" --listen "127.0.0.1:$port" --listen-http 127.0.0.1:0 \
    --listen-metrics 127.0.0.1:0 \
    --data "$work/data" >"$work/server.log" 2>&1 &
  server=$!
  trap "kill $server 2>/dev/null || true" EXIT
  for _ in $(seq 1 200); do
    grep -q "listening on https" "$work/server.log" && break
    kill -0 $server 2>/dev/null || { cat "$work/server.log"; echo "FAIL the server did not start"; exit 1; }
    sleep 0.05
  done
  config="$work/data/client.json"
  near=52.0907,5.1214
  "$bin/pursuit-bots" --config "$config" --bots 1 --near "$near" --seed 1 >"$work/joiner.out" 2>&1 &
  joiner=$!
  "$bin/pursuit-bots" --config "$config" --bots 1 --create --near "$near" --start-players 2 \
    --head-start 1 --reveal 1 --minutes 1 --radius 40 --speed 4 --seed 2 >"$work/creator.out" 2>&1 ||
    { cat "$work/creator.out" "$work/server.log"; echo "FAIL the creating bot"; exit 1; }
  wait $joiner || { cat "$work/joiner.out"; echo "FAIL the joining bot"; exit 1; }
  grep -Eq "the (Outlaw|Bounty Hunters) won" "$work/creator.out" || { echo "FAIL no winner"; exit 1; }
'
echo "ok: the unpacked package serves a game"
