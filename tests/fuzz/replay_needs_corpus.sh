#!/bin/sh
# A replay with nothing to replay fails (exit 1 with its reason), for a missing
# corpus folder and for an empty one.
# Usage: replay_needs_corpus.sh REPLAY
set -u
replay=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/empty"
fail=0
for c in "missing|no corpus folder" "empty|the corpus is empty"; do
  dir=$tmp/${c%%|*} reason=${c#*|}
  "$replay" "$dir" >"$tmp/out" 2>&1
  code=$?
  if [ "$code" -eq 1 ] && grep -qF "$reason" "$tmp/out"; then
    echo "ok   ${c%%|*}"
  else
    echo "FAIL ${c%%|*}: exit $code"; cat "$tmp/out"; fail=1
  fi
done
exit $fail
