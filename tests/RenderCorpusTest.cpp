// Every render of the corpus against its reference in tests/data/renders, bit for bit.
#include "RenderCorpus.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST (RenderCorpus, EveryRenderMatchesItsReferenceBitForBit)
{
    const juce::File folder (VK_RENDER_REFERENCES);
    for (const auto& render : render_corpus::renderAll())
    {
        SCOPED_TRACE (render.name);
        juce::MemoryBlock reference;
        // Each reference is the raw floats of one render in a file named after it, so a render
        // without a reference fails here until write_render_corpus writes one.
        ASSERT_TRUE (folder.getChildFile (render.name + ".f32").loadFileAsData (reference)) << "no reference";
        // The size check comes first so that the loop below never reads past the end of a shorter
        // reference.
        ASSERT_EQ (reference.getSize(), render.values.size() * sizeof (float));

        const auto* expected = static_cast<const float*> (reference.getData());
        // ASSERT_EQ ends the test at the first mismatch, so only the first differing value of the
        // first differing render is reported.
        for (size_t i = 0; i < render.values.size(); ++i)
            ASSERT_EQ (test_support::bitsOf (render.values[i]), test_support::bitsOf (expected[i]))
                << "value " << i << ": " << render.values[i] << " instead of " << expected[i];
    }
}
