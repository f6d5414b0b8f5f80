// The LV2 binding's run() under the watch (RealtimeWatch.h): every variant of every plug-in, loaded
// from its built bundle, through blocks of any length (past what any host announces), controls at
// any value, in place, crossed or separate, from the first block on. Neither instantiating nor
// running one brings in the window system: only an editor may.
#include "Lv2Host.h"
#include "Plugins.h"
#include "RealtimeWatch.h"
#include "lv2/Lv2Layout.h"

#include <fstream>
#include <limits>

using namespace realtime_watch;

// Runs every variant through 300 blocks of random lengths, control values and buffer sharing. Any
// counted call made by run() fails the test.
TEST_F (Watch, Lv2RunCallsNothing)
{
    // Values well past any control's range, plus NaN and both infinities; a quarter of the control
    // changes below draw from these.
    const float specials[] = { 0.0f, 1.0f, -1.0e6f, 1.0e6f, std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    for (const auto& plugin : test_support::plugins())
        for (const auto& v : lv2_binding::variantsOf (plugin.identity, plugin.entry.description))
        {
            SCOPED_TRACE (v.uri);
            lv2_host::Plugin host (plugin.bundles.lv2, v.uri, 48000.0);
            ASSERT_TRUE (host.loaded());

            const auto ports = lv2_binding::portsOf (plugin.entry.description, v.channels);
            std::vector<float> values (ports.size(), 0.0f);
            // Sized for the longest block drawn below (16384). Buffers 0 and 1 serve as inputs,
            // buffers 2 and 3 as outputs.
            std::vector<std::vector<float>> audio (4, std::vector<float> (16384));
            int in = 0, out = 2;
            for (size_t i = 0; i < ports.size(); ++i)
            {
                const auto kind = ports[i].kind;
                // Audio ports take the next input or output buffer in port order. A control port
                // points at its own slot in values, so changing values[i] later reaches the
                // plug-in without reconnecting.
                host.connect ((uint32_t) i, kind == lv2_binding::PortKind::audioIn ? audio[(size_t) in++].data()
                                          : kind == lv2_binding::PortKind::audioOut ? audio[(size_t) out++].data()
                                                                                    : (void*) &values[i]);
            }
            host.activate();

            // A fixed seed gives the same blocks on every run, so a failure reproduces.
            juce::Random random (2);
            for (int block = 0; block < 300; ++block)
            {
                for (size_t i = 0; i < ports.size(); ++i)
                    if (ports[i].kind == lv2_binding::PortKind::control && random.nextInt (3) == 0)
                        values[i] = random.nextInt (4) == 0 ? specials[random.nextInt (7)] : random.nextFloat() * 100.0f - 50.0f;

                // Now and then in place, or (in stereo) crossed.
                const int sharing = random.nextInt (3);
                // Outputs are reconnected every block, taken to be ports channels to 2*channels-1.
                // With sharing 0 they get separate buffers 2+c; with 1 they run in place on input
                // c. With 2, stereo output c writes into input 1-c (output 0 into audio[1]), while
                // mono falls back to in place.
                for (int c = 0; c < v.channels; ++c)
                    host.connect ((uint32_t) (v.channels + c),
                                  audio[(size_t) (sharing == 0 ? 2 + c : (sharing == 1 || v.channels == 1 ? c : 1 - c))].data());

                // A length of 0 is included, so a block may carry no samples.
                const int n = std::vector<int> { 0, 1, 31, 257, 1000, 4096, 16384 }[(size_t) random.nextInt (7)];
                // All four buffers are refilled, outputs included, but only their first n samples.
                for (auto& channel : audio)
                    for (int k = 0; k < n; ++k)
                        channel[(size_t) k] = random.nextFloat() * 4.0f - 2.0f;
                // Only run() is counted; connecting ports and filling buffers happen outside the
                // watch.
                inside ([&] { host.run ((uint32_t) n); });
            }
        }
    // Checked once after every variant, so the message names the first counted call of the whole
    // test.
    expectNothingCalled();
}

// Instantiates and runs every variant, then requires that no libX11 mapping appears in this
// process.
TEST (Lv2Dsp, NeverLoadsTheWindowSystem)
{
    for (const auto& plugin : test_support::plugins())
        for (const auto& v : lv2_binding::variantsOf (plugin.identity, plugin.entry.description))
        {
            lv2_host::Plugin host (plugin.bundles.lv2, v.uri, 48000.0);
            ASSERT_TRUE (host.loaded());
            std::vector<float> values (64, 0.0f), audio (4 * 512, 0.0f);
            const auto ports = lv2_binding::portsOf (plugin.entry.description, v.channels);
            for (size_t i = 0; i < ports.size(); ++i)
                host.connect ((uint32_t) i, i < (size_t) (2 * v.channels) ? audio.data() + 512 * i : &values[i]);
            host.activate();
            host.run (512);
        }

    // Each line of this file names a region mapped into the process, including the path of any
    // shared library loaded.
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    while (std::getline (maps, line))
        EXPECT_EQ (line.find ("libX11"), std::string::npos) << line;
}
