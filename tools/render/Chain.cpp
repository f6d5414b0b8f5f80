/*
 * Turns a stage's command-line text into Stage values, and turns stages back into processors and
 * text. parseStage splits the name from comma-separated settings, resolving any preset and key
 * file as it goes, then refuses a parameter given twice; "widen" becomes one varimo stage with
 * width mode on and the side gain set. configuredProcessor applies a stage's saved state before
 * its settings, and stageAt folds automation lines into plain settings at one point in time, so an
 * automated stage goes through the same path. presetState and readStateFile make the state blobs a
 * stage starts from, and refuse unknown or invalid input with a UsageError.
 */
#include "Chain.h"

#include "Files.h"

#include "PresetFiles.h"
#include "vst3/Vst3StateReader.h"

#include <algorithm>

namespace render
{
namespace
{
// A reserved stage name, checked before the plug-in keys in both namesStage and parseStage.
constexpr const char* widen = "widen";
}

bool namesStage (const juce::String& text)
{
    // With no colon this is the whole text, so "quelvox" and "quelvox:ratio=4:1" both give
    // "quelvox"; only the first colon splits, so the colon in "4:1" stays in the settings.
    const auto name = text.upToFirstOccurrenceOf (":", false, false);
    if (name == widen)
        return true;
    for (const auto& plugin : plugins())
        if (name == plugin.key())
            return true;
    return false;
}

std::vector<Stage> parseStage (const juce::String& text)
{
    const auto name = text.upToFirstOccurrenceOf (":", false, false);
    const auto rest = text.fromFirstOccurrenceOf (":", false, false);

    if (name == widen)
    {
        // ++varimo in width mode, the side gain in dB as its own side gain takes it: the same as
        // an encoding and a decoding ++varimo with that side gain.
        Stage width { &pluginNamed ("varimo"), {}, {}, {}, {} };
        // A throwaway processor, used only so parseSetting can read the parameter descriptions;
        // the processor that renders is made later by configuredProcessor.
        auto probe = width.plugin->create();
        width.settings.push_back (parseSetting (*probe, "widthmode=on"));
        if (rest.isEmpty())
            throw UsageError ("widen:DB: give the side's change in dB, e.g. widen:6 (wider) or widen:-6 (narrower)");
        try
        {
            // For "widen:6" this parses "sidegain=6"; a refused value is thrown again with the
            // "widen:" text in front, so the message names what was typed rather than the varimo
            // key.
            width.settings.push_back (parseSetting (*probe, "sidegain=" + rest));
        }
        catch (const UsageError& e)
        {
            throw UsageError ("widen:" + rest.toStdString() + ": " + e.what());
        }
        return { width };
    }

    Stage stage { &pluginNamed (name), {}, {}, {}, {} };
    auto probe = stage.plugin->create();
    juce::StringArray keyFiles;
    // Text without a colon gives a stage with the defaults; "quelvox:" followed by nothing or
    // blanks is refused.
    if (text.containsChar (':'))
    {
        if (rest.trim().isEmpty())
            throw UsageError (text.toStdString() + ": no settings after the colon (write " + name.toStdString() + ":key=value,...)");
        // Settings are separated by commas; values (and preset names) never hold one.
        for (const auto& setting : juce::StringArray::fromTokens (rest, ",", ""))
        {
            // A second preset= is refused because the first one has already filled the state.
            if (setting.trim().startsWith ("preset="))
            {
                if (stage.state.getSize() > 0)
                    throw UsageError (text.toStdString() + ": one preset per stage");
                stage.state = presetState (*stage.plugin, setting.trim().fromFirstOccurrenceOf ("=", false, false));
                continue;
            }
            // Only leading blanks are trimmed here, so trailing blanks stay part of the file name.
            if (setting.trimStart().startsWith ("keyfile="))
            {
                keyFiles.add (setting.trimStart().fromFirstOccurrenceOf ("=", false, false));
                continue;
            }
            stage.settings.push_back (parseSetting (*probe, setting));
        }
        // Key files are applied only after every setting is read, so giveKey sees an explicit key=
        // setting whether it stood before or after keyfile= in the text.
        for (const auto& path : keyFiles)
            giveKey (stage, path, text.toStdString());
        refuseRepeatedKeys (stage, text.toStdString());
    }
    return { stage };
}

void giveKey (Stage& stage, const juce::String& path, const std::string& where)
{
    const auto& description = stage.plugin->description;
    if (! description.takesKey)
        throw UsageError (where + ": " + stage.plugin->name() + " has no key input");
    if (stage.keyFile.isNotEmpty())
        throw UsageError (where + ": one key file per stage");
    if (path.isEmpty() || path == "-")
        throw UsageError (where + ": the key is read from a file (standard input is for the audio)");
    stage.keyFile = path;

    // Looks for the parameter whose key is "key"; if there is none, keyIndex stays -1, the file is
    // still recorded, and no setting is added.
    int keyIndex = -1;
    for (int i = 0; i < description.numParameters; ++i)
        if (juce::String (description.parameters[i].key) == "key")
            keyIndex = i;
    const bool placed = std::any_of (stage.settings.begin(), stage.settings.end(), [&] (const Setting& s) { return s.index == keyIndex; })
                     || std::any_of (stage.automations.begin(), stage.automations.end(), [&] (const Automation& a) { return a.index == keyIndex; });
    // When neither a setting nor an automation already targets the key parameter, it is given the
    // value 1, which is what makes the stage listen to the file ("key=external").
    if (keyIndex >= 0 && ! placed)
        stage.settings.push_back ({ keyIndex, 1.0f });
}

void refuseRepeatedKeys (const Stage& stage, const std::string& where)
{
    // Settings and automations share one list, so setting a parameter and also automating it is
    // refused as well, not just naming it twice in one list.
    std::vector<int> seen;
    const auto check = [&] (int index)
    {
        if (std::find (seen.begin(), seen.end(), index) != seen.end())
            throw UsageError (where + ": " + stage.plugin->description.parameters[index].key
                              + " is given twice; which one should play?");
        seen.push_back (index);
    };
    for (const auto& s : stage.settings)
        check (s.index);
    for (const auto& a : stage.automations)
        check (a.index);
}

std::unique_ptr<PluginProcessor> configuredProcessor (const Stage& stage)
{
    auto processor = stage.plugin->create();
    // The state goes in first, so the settings override it; an empty state leaves the plug-in's
    // defaults.
    if (stage.state.getSize() > 0)
        processor->setStateInformation (stage.state.getData(), (int) stage.state.getSize());
    for (const auto& s : stage.settings)
        processor->setParameter (s.index, normalisedFor (*processor, s.index, s.display));
    return processor;
}

Stage stageAt (const Stage& stage, double t)
{
    // The copy keeps the state and the settings, and each automation is added after them as a
    // setting; for example, from -30 to -10 at t = 0.25 gives -30 + 20 × 0.25 = -25.
    auto at = stage;
    at.automations.clear();
    for (const auto& a : stage.automations)
        at.settings.push_back ({ a.index, (float) (a.from + (a.to - a.from) * t) });
    return at;
}

juce::String settingsLine (const Stage& stage)
{
    // A real processor is built so that the line shows every value after the state and settings
    // are applied, defaults included.
    auto p = configuredProcessor (stage);
    juce::StringArray parts;
    for (int i = 0; i < p->getDescription().numParameters; ++i)
        if (const auto& d = p->descriptorOf (i); ! d.soundless && ! (stage.plugin->settingIgnored != nullptr && stage.plugin->settingIgnored (*p, i)))
            parts.add (juce::String (d.key) + "=" + typedValue (d, p->getParameterScaled (i)));
    return parts.joinIntoString ("  ");
}

juce::MemoryBlock presetState (const Plugin& plugin, const juce::String& name)
{
    const auto& description = plugin.description;
    // The preset's state is taken from a fresh processor, so nothing else a stage has set can leak
    // into it.
    if (const auto* preset = factory_presets::find (description, name.toStdString()))
        return preset_files::stateOf (*plugin.create(), *preset);

    juce::StringArray names;
    for (int i = 0; i < description.numPresets; ++i)
        names.add (description.presets[i].name);
    throw UsageError ("preset '" + name.toStdString() + "': " + plugin.name() + " has "
                      + (names.isEmpty() ? std::string ("none") : names.joinIntoString (", ").toStdString())
                      + " (velderkin-render presets " + plugin.key() + ")");
}

juce::MemoryBlock readStateFile (const Plugin& plugin, const juce::String& path)
{
    const auto what = "--state " + path.toStdString();
    // The read is capped at vst3_state::maximumSize.
    const auto bytes = readSmallFile (path, vst3_state::maximumSize, what);

    // The blob itself, or what a VST3 host keeps around it, read as the VST3 build reads it.
    const auto contents = vst3_state::read (bytes.getData(), bytes.getSize(), plugin.identity.pluginCode);
    // Two checks must both pass: the container must parse for this plug-in's code, and a fresh
    // processor must accept the blob inside it.
    if (! contents || ! plugin.create()->acceptsState (contents->blob.getData(), (int) contents->blob.getSize()))
        throw UsageError (what + ": not a saved " + plugin.name() + " state");
    return contents->blob;
}
}
