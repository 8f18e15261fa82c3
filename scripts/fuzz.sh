#!/usr/bin/env bash
# Fuzzes one decoder with libFuzzer, then merges the inputs that add coverage into its corpus.
# Builds in ${NETVANE_FUZZ_BUILD_DIR:-build-fuzz} (clang, -DNETVANE_LIBFUZZER=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NETVANE_FUZZ_BUILD_DIR:-$root/build-fuzz}
fuzzdir=$root/tests/fuzz

targets=()
for src in "$fuzzdir"/*_fuzz.cpp; do
  name=$(basename "$src" _fuzz.cpp)
  targets+=("$name")
done

usage() {
  cat <<EOF
Usage: scripts/fuzz.sh NAME SECONDS

Builds fuzz_NAME with clang and sanitizers in ${build#"$root"/}/, fuzzes it for SECONDS seconds
on a scratch copy of tests/fuzz/corpus/NAME, then merges the inputs that add coverage
back into that folder (libFuzzer -merge=1). Exits 1 on a crash and names the input.

Targets: ${targets[*]}
EOF
}

case "${1:-}" in
  -h|--help) usage; exit 0 ;;
  '') usage; exit 2 ;;
esac
[ $# -eq 2 ] || { usage >&2; exit 2; }
name=$1
seconds=$2
[[ " ${targets[*]} " == *" $name "* ]] || { echo "fuzz: no target '$name' (targets: ${targets[*]})" >&2; exit 2; }
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: SECONDS must be a whole number above 0" >&2; exit 2; }

"$root/scripts/deps.sh" build fuzz

if [ -f "$build/CMakeCache.txt" ]; then
  grep -q '^NETVANE_LIBFUZZER:BOOL=ON$' "$build/CMakeCache.txt" || {
    echo "fuzz: $build is not a fuzz build (NETVANE_LIBFUZZER is off); remove it or set NETVANE_FUZZ_BUILD_DIR" >&2
    exit 1
  }
fi
if [ ! -f "$build/build.ninja" ]; then
  args=(-G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
        -DCMAKE_CXX_COMPILER=clang++ -DNETVANE_LIBFUZZER=ON)
  command -v ccache >/dev/null 2>&1 && args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake "${args[@]}"
fi
cmake --build "$build" --target "fuzz_$name" ${NETVANE_JOBS:+-j "$NETVANE_JOBS"}

bin=$build/bin/fuzz_$name
corpus=$fuzzdir/corpus/$name
crashes=$build/crashes/$name
log=$build/fuzz-$name.log
mkdir -p "$corpus" "$crashes"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/corpus"
cp -a "$corpus/." "$scratch/corpus/"

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
echo "fuzz: fuzz_$name for $seconds s (log: ${log#"$root"/})"
status=0
"$bin" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$crashes/" "$scratch/corpus" \
  >"$log" 2>&1 || status=$?

execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
last=$(grep -E '^#[0-9]+[[:space:]]' "$log" | grep -E 'cov: [0-9]+' | tail -n 1 || true)
cov=$(sed -E -n 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
ft=$(sed -E -n 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
total=$(sed -E -n 's/^INFO: Loaded [0-9]+ modules? +\(([0-9]+) inline 8-bit counters\).*/\1/p' "$log" | head -n 1)

if [ "$status" -ne 0 ]; then
  artifact=$(sed -E -n 's/^artifact_prefix=.*; Test unit written to (.*)$/\1/p' "$log" | tail -n 1)
  tail -n 40 "$log" >&2
  echo "fuzz: fuzz_$name failed (exit $status) after ${execs:-?} runs" >&2
  if [ -n "$artifact" ]; then
    echo "fuzz: input kept in ${artifact#"$root"/}; replay: ${bin#"$root"/} ${artifact#"$root"/}" >&2
  fi
  exit 1
fi

before=$(find "$corpus" -type f | wc -l)
"$bin" -merge=1 "$corpus" "$scratch/corpus" >>"$log" 2>&1 || {
  tail -n 20 "$log" >&2
  echo "fuzz: merge into ${corpus#"$root"/} failed" >&2
  exit 1
}
after=$(find "$corpus" -type f | wc -l)

echo "fuzz: $name: runs ${execs:-?}, edges covered ${cov:-?} of ${total:-?} (features ${ft:-?}),"\
     "corpus files added $((after - before)) (now $after in ${corpus#"$root"/})"
