#!/usr/bin/env bash
# Opens each plug-in's editor in real hosts on a virtual display and takes screenshots: the
# Standalone apps, and the LV2 UIs inside jalv (on a dummy JACK server). Checks that each shows
# the editor at its own fixed size (474 x 120 for ++varimo, 474 x 186 for ++quelvox, and taller by
# a strip where one holds controls beyond the design), as editor_snapshot renders it headless.
#
#   scripts/screenshots.sh [output folder]      default: docs/screenshots
#
# Uses the release build (building what it needs), or the build in VK_BUILD_DIR with
# configuration VK_CONFIG as it stands (the test suite runs it that way). Needs the packages
# from scripts/packages.txt.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

out="${1:-docs/screenshots}"
mkdir -p "$out"

if [ -n "${VK_BUILD_DIR:-}" ]; then
    build="$VK_BUILD_DIR"
    config="${VK_CONFIG:-Release}"
else
    build="$PWD/build/release"
    config=Release
    [ -d "$build" ] || cmake --preset release
    cmake --build --preset release --target Varimo_Standalone Varimo_LV2 Quelvox_Standalone Quelvox_LV2 editor_snapshot > /dev/null
fi

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    wait 2> /dev/null || true
}
trap cleanup EXIT

# A display of our own (Xvfb picks a free number and writes it to the file), and a JACK server of
# our own for jalv.
display_file="$out/.display"
rm -f "$display_file"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$display_file" 2> /dev/null &
pids+=("$!")
for _ in $(seq 1 40); do
    [ -s "$display_file" ] && break
    sleep 0.25
done
display=$(tr -d '[:space:]' < "$display_file")
rm -f "$display_file"
if [ -z "$display" ]; then
    echo "FAIL could not start Xvfb"
    exit 1
fi
export DISPLAY=":$display"

export JACK_DEFAULT_SERVER="velderkin-shots-$$"
jackd -n "$JACK_DEFAULT_SERVER" --no-realtime -d dummy -r 48000 -p 512 > /dev/null 2>&1 &
pids+=("$!")
sleep 1

fail=0
check_size() {   # file expected-width expected-height what
    local size
    size=$(identify -format '%wx%h' "$1")
    if [ "$size" = "$2x$3" ]; then
        echo "ok   $4: $1 ($size)"
    else
        echo "FAIL $4: $1 is $size, expected $2x$3"
        fail=1
    fi
}

# The first window whose geometry is exactly WxH, from the window tree.
window_of_size() {   # width height
    xwininfo -root -tree | awk -v size="$1x$2+" 'index($0, size) { print $1; exit }'
}

wait_for_window() {   # width height seconds
    local id=""
    for _ in $(seq 1 $(( $3 * 4 ))); do
        id=$(window_of_size "$1" "$2")
        [ -n "$id" ] && break
        sleep 0.25
    done
    echo "$id"
}

# Each editor's size, from the editors themselves.
sizes="$out/.sizes"
mkdir -p "$sizes"
"$build/tools/editor_snapshot" "$sizes" > /dev/null

for plugin in varimo quelvox; do
    target="$(tr '[:lower:]' '[:upper:]' <<< "${plugin:0:1}")${plugin:1}"
    artefacts="$build/plugins/$plugin/${target}_artefacts/$config"
    # (editor_snapshot renders at twice the size.)
    width=$(( $(identify -format '%w' "$sizes/$plugin-editor.png") / 2 ))
    height=$(( $(identify -format '%h' "$sizes/$plugin-editor.png") / 2 ))

    # Standalone: JUCE's window adds a 1-pixel border, its title bar and the input-muted notice
    # (58 pixels in all) around the editor.
    "$artefacts/Standalone/++$plugin" > /dev/null 2>&1 &
    app=$!
    pids+=("$app")
    id=$(wait_for_window $(( width + 2 )) $(( height + 58 )) 20)
    if [ -z "$id" ]; then
        echo "FAIL ++$plugin Standalone: no window of the editor's size"
        fail=1
    else
        sleep 1
        import -window "$id" "$out/$plugin-standalone.png"
        check_size "$out/$plugin-standalone.png" $(( width + 2 )) $(( height + 58 )) "++$plugin Standalone"
    fi
    kill "$app" 2> /dev/null || true

    # jalv embeds the plug-in's own UI window: exactly the editor.
    LV2_PATH="$artefacts/LV2:/usr/lib/lv2" jalv.gtk3 "https://velderkin.com/plugins/$plugin" > /dev/null 2>&1 &
    host=$!
    pids+=("$host")
    id=$(wait_for_window "$width" "$height" 20)
    if [ -z "$id" ]; then
        echo "FAIL ++$plugin in jalv: no window of the editor's size"
        fail=1
    else
        sleep 1
        import -window "$id" "$out/$plugin-jalv.png"
        check_size "$out/$plugin-jalv.png" "$width" "$height" "++$plugin LV2 UI in jalv"
    fi
    kill "$host" 2> /dev/null || true
    sleep 0.5
done

rm -rf "$sizes"
exit "$fail"
