#!/usr/bin/env bash
# Renders a generated demo signal through both plug-ins with velderkin-render, with plots:
#
#   scripts/demo.sh [folder]      default: build/release/demo (not part of the repository)
#
# Writes demo.wav (8 s, stereo), quelvox.wav with quelvox.png (4:1 above -30 dB, fast attack),
# varimo.wav with varimo.png (encoding to mid/side while the side gain sweeps from -12 to +12 dB),
# ms-compression.wav with ms-compression.png (mid and side compressed each on its own).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

out="${1:-build/release/demo}"
render="${VK_RENDER:-build/release/tools/velderkin-render}"
[ -x "$render" ] || cmake --build --preset release --target velderkin-render > /dev/null
mkdir -p "$out"

"$render" signal "$out/demo.wav"
"$render" quelvox "$out/demo.wav" -o "$out/quelvox.wav" --plot "$out/quelvox.png" \
    --set threshold=-30 --set ratio=4:1 --set attack=1 --set release=0.3 --set makeupgain=6 -q
"$render" varimo "$out/demo.wav" -o "$out/varimo.wav" --plot "$out/varimo.png" --automate sidegain=-12:12 -q
"$render" varimo:direction=lr2ms quelvox:ratio=4:1,threshold=-30,stereolinked=unlinked,makeupgain=6 varimo:direction=ms2lr \
    "$out/demo.wav" -o "$out/ms-compression.wav" --plot "$out/ms-compression.png" -q
"$render" curve quelvox --set threshold=-30 --set ratio=4:1 --set makeupgain=6 --step 6 > "$out/quelvox-curve.txt"
echo "demo rendered into $out"
