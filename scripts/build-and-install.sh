#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds both plug-ins in every Linux format and installs them
# into the user's plug-in folders (~/.vst3, ~/.lv2; the Standalone apps into ~/.local/bin).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
cmake --preset release
cmake --build --preset release
cmake --install build/release

# A first look without a DAW: a generated signal through both plug-ins, with plots.
bash scripts/demo.sh build/release/demo
