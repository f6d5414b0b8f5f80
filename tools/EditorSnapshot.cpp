// Renders both editors, after one refresh with some meter activity, into PNG files:
//
//   build/release/tools/editor_snapshot [folder]     writes varimo-editor.png, quelvox-editor.png
#include "QuelvoxAudioProcessor.h"
#include "QuelvoxAudioProcessorEditor.h"
#include "VarimoAudioProcessor.h"
#include "VarimoAudioProcessorEditor.h"

#include <cstdio>

namespace
{
// The reference cast throws std::bad_cast if the editor does not derive from juce::Timer. Calling
// its callback once by hand gives the editor the one refresh the snapshot shows, with no message
// loop running.
bool snapshot (juce::AudioProcessorEditor& editor, const juce::File& file)
{
    dynamic_cast<juce::Timer&> (editor).timerCallback();
    // The scale of 2 makes the image twice the editor's size in pixels; a 400 by 300 editor gives
    // an 800 by 600 PNG.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 2.0f);
    // A FileOutputStream appends to an existing file, so an old snapshot is removed first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : ".");
    // The result is not checked here; a folder that cannot be made shows up when the stream fails
    // to open.
    folder.createDirectory();

    VarimoAudioProcessor varimo;
    varimo.setParameterScaled (varimo::midGain, 3.0f);
    varimo.setParameterScaled (varimo::sideGain, -4.5f);
    // The meter levels are set directly, so the meters show activity without any audio being
    // processed.
    varimo.inLevel1 = 0.7f;
    varimo.inLevel2 = 0.45f;
    varimo.outLevel1 = 0.8f;
    varimo.outLevel2 = 0.3f;

    QuelvoxAudioProcessor quelvox;
    quelvox.setParameter (quelvox::color, 0.35f);
    quelvox.inLevel1 = 0.6f;
    quelvox.inLevel2 = 0.55f;
    quelvox.outLevel1 = 1.2f;
    quelvox.outLevel2 = 0.9f;

    bool ok = true;
    {
        // The inner scope destroys both editors before their processors.
        std::unique_ptr<juce::AudioProcessorEditor> a (varimo.createEditor()), b (quelvox.createEditor());
        // The && stops at the first failure, so the second PNG is not written if the first one
        // fails.
        ok = snapshot (*a, folder.getChildFile ("varimo-editor.png")) && snapshot (*b, folder.getChildFile ("quelvox-editor.png"));
    }
    std::printf ("%s\n", ok ? folder.getFullPathName().toRawUTF8() : "failed");
    return ok ? 0 : 1;
}
