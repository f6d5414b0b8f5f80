#!/usr/bin/env bash
# Runs the third-party validators on VST3 bundles: Steinberg's vst3-validator, plain and with its
# extensive tests (-e), and Tracktion's pluginval at strictness 10 with its editor tests on a
# virtual display. Each must report no failure.
#
#   scripts/validate.sh [--validators DIR] BUNDLE.vst3...
#
# The validators are prebuilt outside the project (default: ../shared/validators next to the
# checkout, or VK_VALIDATORS_DIR). Where they are missing this exits with 77, which CTest reports
# as skipped.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

dir="${VK_VALIDATORS_DIR:-$PWD/../shared/validators}"
if [ "${1:-}" = "--validators" ]; then
    dir="$2"
    shift 2
fi
if [ ! -x "$dir/vst3-validator" ] || [ ! -x "$dir/pluginval" ]; then
    echo "SKIP no validators in $dir"
    exit 77
fi
if ! command -v xvfb-run > /dev/null; then
    echo "SKIP xvfb-run is not installed (scripts/setup.sh installs it)"
    exit 77
fi

log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
fail=0
for bundle in "$@"; do
    name=$(basename "$bundle")
    for extensive in "" "-e"; do
        "$dir/vst3-validator" $extensive "$bundle" > "$log/steinberg.txt" 2>&1
        result=$(grep -E "^Result: " "$log/steinberg.txt" | tail -1)
        if [[ "$result" =~ ([0-9]+)\ tests\ passed,\ 0\ tests\ failed ]]; then
            echo "ok   vst3-validator ${extensive:-(plain)} $name: $result"
        else
            echo "FAIL vst3-validator ${extensive:-(plain)} $name: ${result:-no result}"
            grep -E "FAILED|Error|has no" "$log/steinberg.txt" | head -20
            fail=1
        fi
    done

    # HOME of its own: pluginval keeps settings and crash logs there.
    if HOME="$log" timeout 900 xvfb-run -a "$dir/pluginval" --strictness-level 10 --validate "$bundle" > "$log/pluginval.txt" 2>&1 \
        && grep -q "^SUCCESS" "$log/pluginval.txt"; then
        echo "ok   pluginval strictness 10 with editor tests $name"
    else
        echo "FAIL pluginval strictness 10 with editor tests $name"
        grep -E -B2 -A8 "FAILED|!!!" "$log/pluginval.txt" | head -60
        fail=1
    fi
done
exit $fail
