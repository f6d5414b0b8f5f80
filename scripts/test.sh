#!/usr/bin/env bash
# Builds everything and runs the whole test suite, what CI runs: the release build with every
# test, the same suite under AddressSanitizer and UndefinedBehaviorSanitizer (with a short run of
# each fuzz target), and the concurrency stress test under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh

for preset in release asan tsan; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
