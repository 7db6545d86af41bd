#!/usr/bin/env bash
# Every program answers --version with status 0 and one line: its name, the project's version
# and the commit the tree is at.
# usage: version_test.sh SOURCE_DIR VERSION PROGRAM...
set -euo pipefail
source_dir="$1"
version="$2"
shift 2
commit="$(git -C "$source_dir" rev-parse --short=12 HEAD 2>/dev/null || echo unknown)"
failed=0
for program in "$@"; do
  name="$(basename "$program")"
  status=0
  out="$("$program" --version)" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAIL $name --version: status $status"
    failed=1
    continue
  fi
  case "$out" in
    "$name $version (commit $commit)" | "$name $version (commit $commit+changes)")
      echo "ok   $out" ;;
    *)
      echo "FAIL $name --version: \"$out\", expected \"$name $version (commit $commit)\""
      failed=1 ;;
  esac
done
exit "$failed"
