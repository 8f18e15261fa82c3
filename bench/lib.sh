# Shared helpers of the benchmarks: run in the lab's client namespace, time commands,
# print ratios. Source it from a bench script.
set -euo pipefail
BENCH_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BIN=${NETVANE_BIN:-$BENCH_ROOT/build/bin}
LAB=$BENCH_ROOT/tests/lab
RUNS=${BENCH_RUNS:-3}
# Every temporary file of a run lives in one private folder, removed at exit.
BENCH_TMP=$(mktemp -d "${TMPDIR:-/tmp}/netvane-bench.XXXXXX")
# Output of the last timed run (bench_time runs in a subshell, so the name is fixed here).
BENCH_OUT=$(mktemp "$BENCH_TMP/out.XXXXXX")
# A settings file of the benchmarks' own (it need not exist: defaults + --set).
BENCH_INI=$BENCH_TMP/bench.ini

# Commands run at exit, the last registered first, then the temporary folder goes.
BENCH_AT_EXIT=()
bench_at_exit() {
  BENCH_AT_EXIT=("$(printf '%q ' "$@")" "${BENCH_AT_EXIT[@]}")
}
bench_cleanup() {
  local cmd
  for cmd in "${BENCH_AT_EXIT[@]}"; do eval "$cmd" >/dev/null 2>&1 || true; done
  rm -rf "$BENCH_TMP"
}
trap bench_cleanup EXIT

# bench_tempfile VAR...: sets each VAR to a new empty file in the temporary folder.
bench_tempfile() {
  local var
  for var in "$@"; do printf -v "$var" '%s' "$(mktemp "$BENCH_TMP/$var.XXXXXX")"; done
}

bench_need_root() {
  [ "$(id -u)" -eq 0 ] || { echo "benchmarks run in the lab and need root" >&2; exit 1; }
}

# Brings the lab up (or joins the one that is up) and leaves it at exit; the lab
# stays up while another test run still uses it.
bench_lab_up() {
  "$LAB/up.sh" >/dev/null
  bench_at_exit "$LAB/down.sh"
}

in_client() { ip netns exec nvlab-client "$@"; }

# bench_time NAME CMD...: runs CMD $RUNS times in the client namespace, keeps the
# output of the last run in $BENCH_OUT and prints the median wall time in seconds.
bench_time() {
  local name=$1; shift
  local times=() t0 t1 i
  for ((i = 0; i < RUNS; i++)); do
    t0=$(date +%s.%N)
    in_client "$@" >"$BENCH_OUT" 2>&1 || true
    t1=$(date +%s.%N)
    times+=("$(echo "$t1 - $t0" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk -v n="$RUNS" 'NR == int((n + 1) / 2) { printf "%.3f\n", $1 }'
}

# bench_ratio LABEL OURS THEIRS: prints "LABEL: netvane X s, peer Y s, ratio X/Y".
bench_ratio() {
  printf '%-40s netvane %8.3f s   peer %8.3f s   ratio %6.2f\n' "$1" "$2" "$3" "$(echo "$2 / $3" | bc -l)"
}

# bench_records FIELD KEY=VALUE: reads the `--format json` records in $BENCH_OUT and
# prints FIELD of every record whose KEY is VALUE (true, open, ...), sorted, one a line.
bench_records() {
  python3 - "$BENCH_OUT" "$1" "$2" <<'PY'
import ipaddress, json, sys
path, field, cond = sys.argv[1:]
key, want = cond.split("=", 1)
text = open(path).read()
records, _ = json.JSONDecoder().raw_decode(text, text.index("["))  # stderr lines may come first
def fmt(v): return json.dumps(v).strip('"')
def order(v):
    try: return (0, int(ipaddress.ip_address(v)))
    except ValueError: return (0, int(v)) if str(v).isdigit() else (1, str(v))
for v in sorted((r[field] for r in records if fmt(r[key]) == want), key=order): print(v)
PY
}
