#!/usr/bin/env bash
# The Windows build of both plug-ins (VST3 and VST2), cross-compiled with MinGW against JUCE's own
# tree (../shared/juce-7.0.5, through the FetchContent path), and checked under wine:
#   - every DLL exports its format's entry points and nothing else, and imports only Windows' own
#     DLLs (no MinGW runtime to ship);
#   - Steinberg's validator, built for Windows, passes each VST3 bundle, plain and with -e;
#   - each VST2 DLL loads into a small host (tests/windows/Vst2Probe.cpp) under wine and answers
#     as the Linux build does (the same effect, every sample within 1e-6), when the Linux build's
#     VST2 binaries are given.
#
#   scripts/windows-cross.sh [LINUX_VST2_BINARY...]
#
# Exits 77 (skipped) when MinGW, wine, the JUCE tree or the Windows validator is missing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
shared="${VK_SHARED_DIR:-$root/../shared}"
juce="$shared/juce-7.0.5"
validator="$shared/validators/windows/vst3-validator.exe"
build="$root/build/windows-mingw"

skip() { echo "windows-cross: skipped: $*"; exit 77; }
fail() { echo "windows-cross: FAILED: $*"; exit 1; }
command -v x86_64-w64-mingw32-g++-posix > /dev/null || skip "no MinGW (Debian: g++-mingw-w64-x86-64-posix)"
command -v wine > /dev/null || skip "no wine (Debian: wine, wine64)"
[ -f "$juce/CMakeLists.txt" ] || skip "no JUCE tree at $juce"
[ -f "$validator" ] || skip "no Windows validator at $validator"

started=$SECONDS
cmake --preset windows-mingw -DFETCHCONTENT_SOURCE_DIR_JUCE="$juce" > "$build.configure.log" 2>&1 \
    || { cat "$build.configure.log"; fail "configure"; }
cmake --build --preset windows-mingw
built=$SECONDS
echo "windows-cross: built in $((built - started)) s"

# Wine in a prefix of its own, quiet, without the Mono and Gecko installers.
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY
[ -d "$WINEPREFIX" ] || wineboot --init > /dev/null 2>&1 || true

objdump=x86_64-w64-mingw32-objdump
exportsOf() { "$objdump" -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^\s*\[ *[0-9]+\]' | awk '{ print $NF }' | sort | tr '\n' ' '; }
runtimeImports() { "$objdump" -p "$1" | awk '/DLL Name:/ { print $3 }' | grep -i -E '^(libstdc|libgcc|libwinpthread|libssp)' || true; }

probe="$build/vst2_probe.exe"
x86_64-w64-mingw32-g++-posix -std=c++17 -O2 -static -I "$root/bindings/vst2" "$root/tests/windows/Vst2Probe.cpp" -o "$probe"

failures=0
for plugin in varimo quelvox; do
  Plugin="${plugin^}"
  artefacts="$build/plugins/$plugin/${Plugin}_artefacts/Release"
  vst3="$artefacts/VST3/++$plugin.vst3"
  vst3dll="$vst3/Contents/x86_64-win/++$plugin.vst3"
  vst2dll="$artefacts/VST/++$plugin.dll"
  for f in "$vst3dll" "$vst2dll"; do [ -f "$f" ] || fail "$f was not built"; done

  # Exports and imports.
  for check in "$vst3dll|ExitDll GetPluginFactory InitDll " "$vst2dll|VSTPluginMain "; do
    file="${check%%|*}"; want="${check#*|}"
    got="$(exportsOf "$file")"
    if [ "$got" != "$want" ]; then echo "windows-cross: $file exports '$got', not '$want'"; failures=$((failures + 1)); fi
    runtime="$(runtimeImports "$file")"
    if [ -n "$runtime" ]; then echo "windows-cross: $file needs MinGW's DLLs: $runtime"; failures=$((failures + 1)); fi
    echo "windows-cross: $(basename "$file"): exports $got; imports $("$objdump" -p "$file" | awk '/DLL Name:/ { print $3 }' | sort | tr '\n' ' ')"
  done

  # Steinberg's validator, plain and extensive.
  for mode in plain -e; do
    args=(); [ "$mode" = -e ] && args=(-e)
    log="$build/validator-$plugin-${mode#-}.log"
    wine "$validator" "${args[@]}" "$(winepath -w "$vst3")" > "$log" 2>&1 || true
    result="$(grep -E 'Result: [0-9]+ tests passed, [0-9]+ tests failed' "$log" | tail -1 || true)"
    echo "windows-cross: ++$plugin VST3, validator $mode: ${result:-no result (see $log)}"
    echo "$result" | grep -q ', 0 tests failed' || failures=$((failures + 1))
  done

  # The VST2 DLL in a host, under wine; against the Linux build where given.
  out="$build/probe-$plugin.txt"
  if ! wine "$probe" "$(winepath -w "$vst2dll")" > "$out" 2> "$out.err"; then
    cat "$out.err"; echo "windows-cross: ++$plugin VST2 did not load under wine"; failures=$((failures + 1)); continue
  fi
  tr -d '\r' < "$out" > "$out.unix"
  echo "windows-cross: ++$plugin VST2 under wine: $(head -3 "$out.unix" | tr '\n' ';')"
  for linux in "$@"; do
    [ "$(basename "$linux")" = "++$plugin.so" ] || continue
    reference="$build/probe-$plugin-linux.txt"
    g++ -std=c++17 -O2 -I "$root/bindings/vst2" "$root/tests/windows/Vst2Probe.cpp" -o "$build/vst2_probe_linux" -ldl
    # A display named (none is connected to before an editor opens): the Linux build then offers
    # its editor as the Windows one always does.
    DISPLAY=:9999 "$build/vst2_probe_linux" "$linux" > "$reference"
    if agreement="$("$build/vst2_probe_linux" --compare "$reference" "$out.unix")"; then
      echo "windows-cross: ++$plugin VST2 against the Linux build: the same effect; $agreement"
    else
      echo "$agreement"
      echo "windows-cross: ++$plugin VST2: the Windows DLL differs from the Linux build"; failures=$((failures + 1))
    fi
  done
done

echo "windows-cross: checked in $((SECONDS - built)) s; $failures failure(s)"
[ "$failures" -eq 0 ]
