#!/usr/bin/env bash
# Fuzzes the plug-ins: runs each libFuzzer target (all ten, or those named) for the given time,
# on every core, starting from the seeds, the kept reproducers and what earlier runs found (kept in
# build/asan/fuzz/corpus). Prints each target's executions and findings; inputs that failed are
# copied to tests/fuzz/reproducers/<target>/ (commit them: the test suite runs them from then on).
#
#   bash scripts/fuzz.sh [seconds per target] [target ...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds="${1:-60}"
shift || true
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  targets=(fuzz_state_varimo fuzz_state_quelvox fuzz_vst3state_varimo fuzz_vst3state_quelvox
           fuzz_automation_varimo fuzz_automation_quelvox fuzz_vst3session_varimo fuzz_vst3session_quelvox
           fuzz_audiofile_varimo fuzz_audiofile_quelvox)
fi

cmake --preset fuzz > /dev/null
cmake --build --preset fuzz

bin=build/asan/tests
root=build/asan/fuzz
"$bin/fuzz_seeds" "$root/seeds"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan-suppressions.txt}"

status=0
printf '%-26s %12s %10s %8s\n' target executions corpus findings
for t in "${targets[@]}"; do
  corpus="$root/corpus/$t"
  findings="$root/findings/$t"
  mkdir -p "$corpus" "$findings" "tests/fuzz/reproducers/$t"
  rm -f "$findings"/*   # earlier findings are in tests/fuzz/reproducers already
  case "$t" in fuzz_state_*|fuzz_vst3state_*|fuzz_audiofile_*) max_len=70000 ;; *) max_len=4096 ;; esac
  log="$root/$t.log"

  "$bin/$t" -fork="$(nproc)" -max_total_time="$seconds" -max_len="$max_len" \
            -artifact_prefix="$findings/" "$corpus" "$root/seeds/$t" "tests/fuzz/reproducers/$t" \
            > "$log" 2>&1 || true

  executions=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
  found=$(find "$findings" -type f | wc -l)
  printf '%-26s %12s %10s %8s\n' "$t" "${executions:-0}" "$(find "$corpus" -type f | wc -l)" "$found"
  if [ "$found" -gt 0 ]; then
    cp "$findings"/* "tests/fuzz/reproducers/$t/"
    echo "  findings copied to tests/fuzz/reproducers/$t (log: $log)"
    status=1
  fi
done
exit "$status"
