// Writes the factory presets as VST3 and VST2 preset files (the LV2 bundles carry theirs in their
// TTL): each plug-in's table through a new processor of its own, into
//   <folder>/vst3/<manufacturer>/<plug-in>/<preset>.vstpreset
//   <folder>/vst2/<plug-in> presets/<preset>.fxp
// The build runs it; the install copies the two trees where hosts look for them.
//   write_presets <folder>
#include "Catalogue.h"
#include "PresetFiles.h"
#include "ProjectVersion.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    for (const auto& plugin : product::plugins())
    {
        const auto& description = plugin.description;
        const int meters = (description.reportsGainReduction ? 1 : 0) + (description.reportsCorrelation ? 1 : 0);
        const auto vst3Folder = folder.getChildFile ("vst3").getChildFile (plugin.identity.manufacturer).getChildFile (plugin.name());
        const auto vst2Folder = folder.getChildFile ("vst2").getChildFile (juce::String (plugin.name()) + " presets");
        for (const auto& f : { vst3Folder, vst2Folder })
        {
            f.deleteRecursively();
            if (! f.createDirectory())
            {
                std::fprintf (stderr, "%s: cannot make %s\n", argv[0], f.getFullPathName().toRawUTF8());
                return 1;
            }
        }

        for (int p = 0; p < description.numPresets; ++p)
        {
            const auto& preset = description.presets[p];
            const auto state = preset_files::stateOf (*plugin.create(), preset);
            const auto name = preset_files::fileNameOf (preset.name);
            const auto vst3 = preset_files::vst3PresetFile (plugin.identity,
                                                            preset_files::vst3ComponentState (plugin.identity, project_version::code, state));
            const auto vst2 = preset_files::fxpFile (plugin.identity, project_version::code, description.numParameters + meters, preset.name, state);
            if (! vst3Folder.getChildFile (name + ".vstpreset").replaceWithData (vst3.getData(), vst3.getSize())
                || ! vst2Folder.getChildFile (name + ".fxp").replaceWithData (vst2.getData(), vst2.getSize()))
            {
                std::fprintf (stderr, "%s: cannot write the presets of %s\n", argv[0], plugin.name());
                return 1;
            }
        }
    }
    return 0;
}
