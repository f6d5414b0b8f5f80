// Writes this build's sessions (SessionFixtures.h) into a folder of its own: for each plug-in the
// VST2 chunk, the VST3 state and the LV2 session its bundles save, each with what the build plays
// after restoring it. A set that is kept is never written over: the program refuses a folder that
// holds any of its files.
//   write_session_fixtures <folder>
#include "SessionFixtures.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
bool write (const juce::File& file, const void* data, size_t size)
{
    if (file.exists())
    {
        std::fprintf (stderr, "write_session_fixtures: %s exists; a kept set is never written over\n", file.getFullPathName().toRawUTF8());
        return false;
    }
    return size > 0 && file.replaceWithData (data, size);
}

bool write (const juce::File& file, const std::vector<float>& played)
{
    return write (file, played.data(), played.size() * sizeof (float));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: write_session_fixtures <folder>\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    using namespace session_fixtures;
    bool written = true;
    for (const auto& plugin : test_support::plugins())
    {
        const auto file = [&] (const char* name) { return folder.getChildFile (juce::String (plugin.key) + name); };

        const auto chunk = saveVst2 (plugin);
        written = write (file ("-vst2.chunk"), chunk.getData(), chunk.getSize()) && written;
        written = write (file ("-vst2.played.f32"), playVst2 (plugin, chunk)) && written;

        const auto state = saveVst3 (plugin);
        written = write (file ("-vst3.state"), state.getData(), state.getSize()) && written;
        written = write (file ("-vst3.played.f32"), playVst3 (plugin, state)) && written;

        const auto session = saveLv2 (plugin).toText();
        written = write (file ("-lv2.session"), session.toRawUTF8(), session.getNumBytesAsUTF8()) && written;
        written = write (file ("-lv2.played.f32"), playLv2 (plugin, Lv2Session::fromText (session))) && written;
    }
    if (! written)
        std::fprintf (stderr, "write_session_fixtures: not every file was written\n");
    return written ? 0 : 1;
}
