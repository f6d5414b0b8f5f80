// Writes the render corpus's references (tests/data/renders), for a change that means to change
// what the plug-ins compute.
//   write_render_corpus <folder>
#include "RenderCorpus.h"

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: write_render_corpus <folder>\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();
    for (const auto& render : render_corpus::renderAll())
        folder.getChildFile (render.name + ".f32").replaceWithData (render.values.data(), render.values.size() * sizeof (float));
    return 0;
}
