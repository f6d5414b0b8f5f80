#pragma once

// A fixed set of renders that pins down what both plug-ins compute: settings, automation
// sequences, block sizes, layouts, sample-rate changes and hostile values, each rendered from a
// deterministic input. RenderCorpusTest compares every render with the reference in
// tests/data/renders, bit for bit, so that restructuring the code cannot change the sound;
// write_render_corpus writes the references anew when a change means to.
#include <string>
#include <vector>

namespace render_corpus
{
struct Render
{
    std::string name;
    // Every output sample (channel after channel, block after block), then the four meter
    // levels after each block.
    std::vector<float> values;
};

std::vector<Render> renderAll();
}
