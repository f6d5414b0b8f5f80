#!/usr/bin/env bash
# Runs LV2's own validator (lv2_validate, Debian package lv2-dev, with sordi) over the TTL files of
# the given LV2 bundles; it must find no error. Exits with 77 (skipped, for CTest) where the
# validator is not installed.
#
#   scripts/lv2-validate.sh BUNDLE.lv2...
set -uo pipefail
if ! command -v lv2_validate > /dev/null || ! command -v sord_validate > /dev/null; then
    echo "SKIP lv2_validate is not installed (scripts/setup.sh installs lv2-dev and sordi)"
    exit 77
fi
files=()
for bundle in "$@"; do
    files+=("$bundle"/*.ttl)
done
result=$(lv2_validate "${files[@]}" 2>&1)
echo "$result" | grep -v '^Skipping'
echo "$result" | grep -q '^Found 0 errors' || exit 1
