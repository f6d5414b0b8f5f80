#pragma once

// What the fuzz targets check, as plain functions: the libFuzzer programs call them on every input
// they make up, and the test suite calls them on the seed inputs and on every reproducer kept in
// tests/fuzz/reproducers. Each returns an empty string when the plug-in behaved, otherwise what
// went wrong (a crash or a sanitizer report ends the run before that).
#include "Plugins.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz_checks
{
// The bytes as a state blob: restoring returns; what the plug-in then saves, a fresh instance
// restores and saves back byte for byte; a block of audio afterwards is finite in every layout.
std::string restoreState (const test_support::PluginUnderTest&, const std::uint8_t* data, std::size_t size);

// The bytes as what a VST3 host hands the built VST3 component's setState, through the bundle's
// factory: restoring returns, and the state is read or ignored whole. Reported as loaded, the
// state the component then saves it restores again and saves back byte for byte; reported as not
// loaded, the component's state is what it was. The edit controller's state calls take the same
// bytes and change nothing.
std::string restoreVst3State (const test_support::PluginUnderTest&, const std::uint8_t* data, std::size_t size);

// The bytes as a host's session: a sequence of parameter writes (any float, any index, through
// the host's and the editor's setters), blocks of any length, bursts of NaN and infinities,
// sample-rate and layout changes and state round trips. Every block whose input is finite comes
// out finite.
std::string automate (const test_support::PluginUnderTest&, const std::uint8_t* data, std::size_t size);

// The bytes as a VST3 host's session with the built VST3 component: set up for any maximum block
// length (0 and below, far beyond reason) at several rates, blocks of any length up to 65535
// frames whatever was announced, new settings through states, empty blocks. Every block comes out
// finite.
std::string automateVst3 (const test_support::PluginUnderTest&, const std::uint8_t* data, std::size_t size);

// The bytes as an audio file handed to velderkin-render, as a file and as a pipe (where the
// renderer is built: FuzzRenderChecks.cpp): the input is
// rejected with a reason, or rendered (at most 65536 frames here) in time bounded by its size and
// stopped with a reason where it is damaged, and every block, in and out, is finite whatever the
// bytes hold.
std::string renderAudioFile (const test_support::PluginUnderTest&, const std::uint8_t* data, std::size_t size);

// Inputs to start from: real states at several settings and the hostile blobs for restoreState,
// the same states in every layout a VST3 host hands over and the damaged containers for
// restoreVst3State, a few short sessions for automate and automateVst3, short files of every format the renderer
// writes for renderAudioFile.
std::vector<std::vector<std::uint8_t>> stateSeeds (const test_support::PluginUnderTest&);
std::vector<std::vector<std::uint8_t>> vst3StateSeeds (const test_support::PluginUnderTest&);
std::vector<std::vector<std::uint8_t>> automationSeeds();
std::vector<std::vector<std::uint8_t>> vst3SessionSeeds();
std::vector<std::vector<std::uint8_t>> audioFileSeeds();

// The plug-in a target's name ends with: its key ("varimo").
const test_support::PluginUnderTest& pluginNamed (const std::string& key);
}
