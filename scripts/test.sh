#!/usr/bin/env bash
# Builds everything and runs the whole test suite, what CI runs: the release build with every
# test (the Windows cross-build checked under wine among them), the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer (with a short run of each fuzz target), and the
# concurrency stress test under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh

# Each stage's time, said as it ends and again at the end (CI has 90 minutes on two cores).
times=()
for preset in release asan tsan; do
  echo "== $preset"
  started=$SECONDS
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
  times+=("$preset $((SECONDS - started)) s")
  echo "== $preset: $((SECONDS - started)) s"
done
echo "== stage times: ${times[*]}"
