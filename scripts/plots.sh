#!/usr/bin/env bash
# Regenerates the plots the README shows (docs/plots) from the demo render.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash scripts/demo.sh "$work" > /dev/null
mkdir -p docs/plots
cp "$work/quelvox.png" docs/plots/quelvox-demo.png
cp "$work/varimo.png" docs/plots/varimo-demo.png
cp "$work/ms-compression.png" docs/plots/ms-compression-demo.png
echo "docs/plots renewed"
