// The built VST2 plug-ins, loaded the way a Linux VST2 host loads them: dlopen the .so, call its
// entry point with a host callback, and talk to the effect record through the dispatcher.
#include "HostileStates.h"
#include "Plugins.h"
#include "ProjectVersion.h"
#include "TestSupport.h"
#include "Vst2Host.h"
#include "processor/ParameterText.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>


using test_support::bitsOf;
using vst2_host::fieldAt;
using vst2_host::Vst2Plugin;

namespace
{
const auto& cases = test_support::plugins();

vst2::VstInt32 fourCC (const char* code)
{
    return (vst2::VstInt32) juce::ByteOrder::bigEndianInt (code);
}
} // namespace

TEST (Vst2Binding, EffectRecordAndIdentity)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Vst2Plugin plugin (c.bundles.vst2);
        ASSERT_NE (plugin.library, nullptr) << dlerror();
        ASSERT_NE (plugin.effect, nullptr);
        EXPECT_TRUE (plugin.hasMainAlias);

        const auto reference = c.create();
        const auto* e = plugin.effect;

        // Fields at the byte offsets hosts read.
        EXPECT_EQ (fieldAt<vst2::VstInt32> (e, 0), fourCC ("VstP"));
        EXPECT_EQ (fieldAt<vst2::VstInt32> (e, 40), c.numPrograms);
        EXPECT_EQ (fieldAt<vst2::VstInt32> (e, 44), reference->getNumParameters());
        EXPECT_EQ (fieldAt<vst2::VstInt32> (e, 48), 2);   // inputs
        EXPECT_EQ (fieldAt<vst2::VstInt32> (e, 52), 2);   // outputs
        EXPECT_EQ (fieldAt<vst2::VstInt32> (e, 80), 0);   // initial delay
        EXPECT_EQ (fieldAt<vst2::VstInt32> (e, 112), (vst2::VstInt32) c.identity.pluginCode);
        EXPECT_EQ (fieldAt<vst2::VstInt32> (e, 116), (vst2::VstInt32) project_version::code);
        EXPECT_NE (fieldAt<void*> (e, 120), nullptr);     // processReplacing

        // An editor only where a display is named (this process names none unless it runs on one).
        const auto flags = fieldAt<vst2::VstInt32> (e, 56);
        EXPECT_EQ ((flags & vst2::effFlagsHasEditor) != 0, std::getenv ("DISPLAY") != nullptr && *std::getenv ("DISPLAY") != 0);
        {
            const juce::String saved (std::getenv ("DISPLAY"));
            const bool wasSet = std::getenv ("DISPLAY") != nullptr;
            setenv ("DISPLAY", ":99", 1);
            Vst2Plugin named (c.bundles.vst2);
            EXPECT_NE (fieldAt<vst2::VstInt32> (named.effect, 56) & vst2::effFlagsHasEditor, 0);
            if (wasSet)
                setenv ("DISPLAY", saved.toRawUTF8(), 1);
            else
                unsetenv ("DISPLAY");
        }
        EXPECT_NE (flags & vst2::effFlagsCanReplacing, 0);
        EXPECT_NE (flags & vst2::effFlagsProgramChunks, 0);
        EXPECT_EQ (flags & vst2::effFlagsIsSynth, 0);
        EXPECT_EQ (flags & vst2::effFlagsCanDoubleReplacing, 0);

        EXPECT_EQ (plugin.text (vst2::effGetEffectName), c.name);
        EXPECT_EQ (plugin.text (vst2::effGetProductString), c.name);
        EXPECT_EQ (plugin.text (vst2::effGetVendorString), c.identity.manufacturer);
        EXPECT_EQ (plugin.dispatch (vst2::effGetPlugCategory), vst2::kPlugCategEffect);
        EXPECT_EQ (plugin.dispatch (vst2::effGetVstVersion), 2400);
        EXPECT_EQ (plugin.dispatch (vst2::effGetTailSize), 0);
        // JUCE reports the version code itself for majors 1..100 (0x90002), not 902.
        EXPECT_EQ (plugin.dispatch (vst2::effGetVendorVersion), (vst2::VstIntPtr) project_version::code);

        EXPECT_EQ (plugin.dispatch (vst2::effGetProgram), 0);
        plugin.dispatch (vst2::effSetProgram, 0, c.numPrograms - 1);
        EXPECT_EQ (plugin.dispatch (vst2::effGetProgram), c.numPrograms - 1);
        char name[64] = "renamed";
        plugin.dispatch (vst2::effSetProgramName, 0, 0, name);
        EXPECT_EQ (plugin.text (vst2::effGetProgramName), "Untitled");
        EXPECT_EQ (plugin.text (vst2::effGetProgramNameIndexed, 0), "Untitled");

        // Pins: JUCE names them after bus and channel ("Input L") and marks the first pin of each
        // stereo pair, as VST2 hosts expect.
        for (int pin = 0; pin < 2; ++pin)
            for (auto [opcode, bus] : { std::pair { (int) vst2::effGetInputProperties, "Input" },
                                        std::pair { (int) vst2::effGetOutputProperties, "Output" } })
            {
                vst2::VstPinProperties properties {};
                EXPECT_EQ (plugin.dispatch (opcode, pin, 0, &properties), 1);
                EXPECT_EQ (std::string (properties.label), std::string (bus) + (pin == 0 ? " L" : " R"));
                EXPECT_EQ ((properties.flags & vst2::kVstPinIsStereo) != 0, pin == 0);
                EXPECT_NE (properties.flags & vst2::kVstPinIsActive, 0);
                EXPECT_EQ (properties.arrangementType, vst2::kSpeakerArrStereo);
            }
    }
}

TEST (Vst2Binding, CanDoAnswers)
{
    struct Answer { const char* question; int answer; };
    const Answer answers[] = {
        { "receiveVstEvents", -1 }, { "receiveVstMidiEvent", -1 }, { "receiveVstMidiEvents", -1 },
        { "sendVstEvents", -1 }, { "sendVstMidiEvent", -1 }, { "sendVstMidiEvents", -1 },
        { "receiveVstTimeInfo", 1 }, { "conformsToWindowRules", 1 }, { "bypass", 1 },
        { "openCloseAnyThread", -1 }, { "somethingNobodyAsks", 0 },
    };

    for (const auto& c : cases)
    {
        Vst2Plugin plugin (c.bundles.vst2);
        ASSERT_NE (plugin.effect, nullptr);
        for (const auto& a : answers)
            EXPECT_EQ (plugin.dispatch (vst2::effCanDo, 0, 0, const_cast<char*> (a.question)), a.answer)
                << c.name << " " << a.question;
    }
}

// VST2 hosts automate and store normalised values by index; what they show is for people: the
// readable name, the unit as the label, the value in that unit or the switch's words. A text a
// user types into the host ("-30 dB", "4:1", "rms") is read back (effString2Parameter).
TEST (Vst2Binding, ParametersAreNormalisedWithNamesUnitsAndTexts)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Vst2Plugin plugin (c.bundles.vst2);
        ASSERT_NE (plugin.effect, nullptr);
        auto reference = c.create();
        const auto& description = c.entry.description;

        for (int i = 0; i < description.numParameters; ++i)
        {
            const auto& d = description.parameters[i];
            const int h = hostIndexOf (description, i);
            EXPECT_EQ (plugin.text (vst2::effGetParamName, h), std::string (d.name));
            EXPECT_EQ (plugin.text (vst2::effGetParamLabel, h), parameter_text::unitLabel (d).toStdString());
            EXPECT_EQ (plugin.effect->getParameter (plugin.effect, h), reference->getParameter (i)) << i;
            EXPECT_EQ (plugin.text (vst2::effGetParamDisplay, h), parameter_text::valueText (d, reference->getParameterScaled (i)).toStdString()) << i;
            EXPECT_EQ (plugin.dispatch (vst2::effCanBeAutomated, h), 1);

            plugin.effect->setParameter (plugin.effect, h, 0.25f);
            reference->setParameter (i, 0.25f);
            EXPECT_EQ (plugin.effect->getParameter (plugin.effect, h), 0.25f);
            EXPECT_EQ (plugin.text (vst2::effGetParamDisplay, h), parameter_text::valueText (d, reference->getParameterScaled (i)).toStdString()) << i;
        }

        // After them, where the plug-in reports gain reduction, its meter: read by the host, never
        // automated, and what a host writes to it is dropped.
        ASSERT_EQ (plugin.effect->numParams, reference->getNumParameters());
        struct Meter { const char* name; float value; const char* text; };
        std::vector<Meter> meters;
        if (description.reportsGainReduction)
            meters.push_back ({ "Gain reduction", 0.0f, "0.0 dB" });
        if (description.reportsCorrelation)
            meters.push_back ({ "Correlation", 0.5f, "0.00" });
        ASSERT_EQ (plugin.effect->numParams, description.numParameters + (int) meters.size());
        for (size_t m = 0; m < meters.size(); ++m)
        {
            const int meter = hostIndexOf (description, description.numParameters + (int) m);
            EXPECT_EQ (plugin.text (vst2::effGetParamName, meter), meters[m].name);
            EXPECT_EQ (plugin.text (vst2::effGetParamLabel, meter), "");
            EXPECT_EQ (plugin.dispatch (vst2::effCanBeAutomated, meter), 0);
            plugin.effect->setParameter (plugin.effect, meter, 0.7f);
            EXPECT_EQ (plugin.effect->getParameter (plugin.effect, meter), meters[m].value);
            EXPECT_EQ (plugin.text (vst2::effGetParamDisplay, meter), meters[m].text);
        }

        // Typed texts, by key: what the host sets, in display units.
        struct Typed
        {
            const char* key;
            const char* text;
            float display;
        };
        const Typed typed[] = {
            { "threshold", "-30 dB", -30.0f }, { "threshold", "-42.5", -42.5f }, { "ratio", "4:1", 0.25f }, { "ratio", "1:4", 4.0f },
            { "ratio", "8", 0.125f }, { "release", "600 ms", 0.6f }, { "attack", "50 us", 5.0f }, { "rmsorpeak", "rms", 1.0f },
            { "rmsorpeak", "peak detect", 0.0f }, { "stereolinked", "not linked", 0.0f }, { "midgain", "+6 dB", 6.0f },
            { "direction", "MS > LR", 1.0f }, { "ingain", "-3", -3.0f },
        };
        for (const auto& t : typed)
        {
            int index = -1;
            for (int i = 0; i < description.numParameters; ++i)
                if (std::string (description.parameters[i].key) == t.key)
                    index = i;
            if (index < 0)
                continue;
            SCOPED_TRACE (std::string (t.key) + " = " + t.text);
            char text[64];
            std::snprintf (text, sizeof text, "%s", t.text);
            EXPECT_EQ (plugin.dispatch (vst2::effString2Parameter, hostIndexOf (description, index), 0, text), 1);
            EXPECT_NEAR (description.parameters[index].displayOf (plugin.effect->getParameter (plugin.effect, hostIndexOf (description, index))), t.display,
                         1.0e-5f * std::abs (t.display) + 1.0e-6f);
        }
    }
}

TEST (Vst2Binding, ChunkIsTheStateBlobForBankAndProgram)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Vst2Plugin source (c.bundles.vst2);
        ASSERT_NE (source.effect, nullptr);
        for (int i = 0; i < 4; ++i)
            source.effect->setParameter (source.effect, i, 0.1f * (float) (i + 1));

        for (bool program : { false, true })
        {
            const auto blob = source.chunk (program);
            ASSERT_GT (blob.getSize(), 9u);
            EXPECT_EQ (juce::ByteOrder::littleEndianInt (blob.getData()), 0x21324356u);

            // The same bytes the processor writes in-process for the same values.
            auto reference = c.create();
            for (int i = 0; i < 4; ++i)
                reference->setParameter (i, 0.1f * (float) (i + 1));
            juce::MemoryBlock expected;
            reference->getStateInformation (expected);
            EXPECT_TRUE (blob == expected);

            Vst2Plugin target (c.bundles.vst2);
            target.setChunk (blob, program);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ (target.effect->getParameter (target.effect, i), 0.1f * (float) (i + 1));
        }
    }
}

// Speaker arrangements are matched against the channel table: ++varimo takes stereo only,
// ++quelvox mono or stereo.
TEST (Vst2Binding, SpeakerArrangementsFollowTheChannelTable)
{
    auto arrangement = [] (int type, int channels)
    {
        vst2::VstSpeakerArrangement a {};
        a.type = type;
        a.numChannels = channels;
        for (int ch = 0; ch < channels; ++ch)
            a.speakers[ch].type = channels == 1 ? 3 /* C */ : ch + 1;
        return a;
    };

    struct Case { int type, channels; };
    for (const auto& c : cases)
        for (const auto& t : { Case { vst2::kSpeakerArrMono, 1 }, Case { vst2::kSpeakerArrStereo, 2 }, Case { vst2::kSpeakerArr51, 6 } })
        {
            Vst2Plugin plugin (c.bundles.vst2);
            ASSERT_NE (plugin.effect, nullptr);
            auto in = arrangement (t.type, t.channels), out = arrangement (t.type, t.channels);
            const bool takes = std::find (c.layouts.begin(), c.layouts.end(), t.channels) != c.layouts.end();
            EXPECT_EQ (plugin.dispatch (vst2::effSetSpeakerArrangement, 0, (vst2::VstIntPtr) &in, &out), takes ? 1 : 0)
                << c.name << " with " << t.channels << " channels";
        }
}

// processReplacing gives the in-process processor's output, sample for sample, stereo for both
// plug-ins and mono for ++quelvox.
TEST (Vst2Binding, ProcessReplacingMatchesTheProcessorInProcess)
{
    constexpr int block = 128;
    for (const auto& c : cases)
        for (int channels : c.layouts)
        {
            SCOPED_TRACE (testing::Message() << c.name << ", " << channels << " channel(s)");

            Vst2Plugin plugin (c.bundles.vst2);
            ASSERT_NE (plugin.effect, nullptr);
            if (channels == 1)
            {
                vst2::VstSpeakerArrangement mono {};
                mono.type = vst2::kSpeakerArrMono;
                mono.numChannels = 1;
                mono.speakers[0].type = vst2::kSpeakerC;
                ASSERT_EQ (plugin.dispatch (vst2::effSetSpeakerArrangement, 0, (vst2::VstIntPtr) &mono, &mono), 1);
            }
            plugin.start (44100.0, block);

            auto reference = c.create();
            reference->setPlayConfigDetails (channels, channels, 44100.0, block);

            const auto input = test_support::Stereo::noise (block * 6, 21);
            juce::MidiBuffer midi;
            for (int start = 0; start < input.size(); start += block)
            {
                if (start == block * 3)
                    for (int i = 0; i < reference->getNumParameters(); ++i)
                    {
                        plugin.effect->setParameter (plugin.effect, hostIndexOf (c.entry.description, i), 0.3f + 0.05f * (float) i);
                        reference->setParameter (i, 0.3f + 0.05f * (float) i);
                    }

                juce::AudioBuffer<float> hosted (channels, block), local (channels, block);
                for (int ch = 0; ch < channels; ++ch)
                    for (auto* b : { &hosted, &local })
                        b->copyFrom (ch, 0, (ch == 0 ? input.left : input.right).data() + start, block);

                // In place, as hosts commonly call it.
                float* channelPointers[2] = { hosted.getWritePointer (0), hosted.getWritePointer (channels - 1) };
                plugin.effect->processReplacing (plugin.effect, channelPointers, channelPointers, block);
                reference->processBlock (local, midi);

                for (int ch = 0; ch < channels; ++ch)
                    for (int k = 0; k < block; ++k)
                        ASSERT_EQ (bitsOf (hosted.getSample (ch, k)), bitsOf (local.getSample (ch, k)))
                            << "block at " << start << " channel " << ch << " sample " << k;
                // The meters, where there are any, read what the processor did.
                for (int meter = c.entry.description.numParameters; meter < plugin.effect->numParams; ++meter)
                {
                    EXPECT_EQ (plugin.effect->getParameter (plugin.effect, hostIndexOf (c.entry.description, meter)), reference->getParameter (meter)) << meter;
                }
            }
            plugin.dispatch (vst2::effMainsChanged, 0, 0);
        }
}

// A damaged or hostile session hands the chunk over as it is: restoring returns, and either reads
// the state as it means or ignores it whole. The first two cases once froze the host for good.
TEST (Vst2Binding, HostileChunksAreIgnoredWholeOrReadAsTheyMean)
{
    for (const auto& c : cases)
    {
        const auto key = c.create()->getParameterName (0).toStdString();

        for (const auto& hostile : hostile_states::all (c.key, key))
        {
            SCOPED_TRACE (std::string (c.name) + ": " + hostile.name);
            Vst2Plugin plugin (c.bundles.vst2);
            plugin.effect->setParameter (plugin.effect, 0, 0.7f);
            const auto before = plugin.chunk (false);
            plugin.setChunk (hostile.blob, false);

            if (hostile.firstParameter)
                EXPECT_EQ (bitsOf (plugin.effect->getParameter (plugin.effect, 0)), bitsOf (*hostile.firstParameter));
            else
                EXPECT_TRUE (plugin.chunk (false) == before);
        }
    }
}

namespace
{
// Runs `blocks` blocks of noise through a VST2 effect in place; true when every sample came out
// finite.
bool vst2OutputStaysFinite (Vst2Plugin& plugin, int blocks, int n = 256)
{
    juce::Random random (17);
    juce::AudioBuffer<float> buffer (2, n);
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < n; ++k)
                buffer.setSample (ch, k, random.nextFloat() * 2.0f - 1.0f);
        float* channels[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
        plugin.effect->processReplacing (plugin.effect, channels, channels, n);
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < n; ++k)
                if (! std::isfinite (buffer.getSample (ch, k)))
                    return false;
    }
    return true;
}
} // namespace

// NaN and infinities from a host's setParameter: the output stays finite, and once the host sends
// a valid value again too (++quelvox once put out NaN for good after an infinite "softknee").
TEST (Vst2Binding, HostileParameterValuesKeepTheOutputFinite)
{
    for (const auto& c : cases)
    {
        Vst2Plugin plugin (c.bundles.vst2);
        ASSERT_NE (plugin.effect, nullptr);
        plugin.start (48000.0, 256);
        for (int index = 0; index < plugin.effect->numParams; ++index)
            for (float value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), 1.0e30f })
            {
                SCOPED_TRACE (testing::Message() << c.name << " index " << index << " = " << value);
                const float valid = plugin.effect->getParameter (plugin.effect, index);
                plugin.effect->setParameter (plugin.effect, index, value);
                EXPECT_TRUE (vst2OutputStaysFinite (plugin, 3));
                plugin.effect->setParameter (plugin.effect, index, valid);
                EXPECT_TRUE (vst2OutputStaysFinite (plugin, 3));
            }
    }
}

// A host may pass any block length, whatever size it prepared, with null, shared or crossed
// channel pointers (hosts do, for disabled outputs). JUCE's wrapper once overran its scratch
// buffers on a block longer than twice the prepared size with such pointers; now every pattern
// gives the in-process processor's output for the same block, in every output the host can read,
// bit for bit, with the gains gliding across the whole block (the client once ran a whole glide
// in each 512-frame slice).
TEST (Vst2Binding, BlocksOfAnyLengthWithAnyChannelPointers)
{
    enum Pattern { separate, inPlace, secondOutputNull, outputsShared, outputCrossesInput, inputsNull, outputsNull };

    for (const auto& c : cases)
        for (int n : { 1, 63, 129, 1000, 5000, 65536 })
            for (auto pattern : { separate, inPlace, secondOutputNull, outputsShared, outputCrossesInput, inputsNull, outputsNull })
            {
                SCOPED_TRACE (testing::Message() << c.name << ", " << n << " samples, pattern " << (int) pattern);
                Vst2Plugin plugin (c.bundles.vst2);
                ASSERT_NE (plugin.effect, nullptr);
                plugin.start (48000.0, 64);
                auto reference = c.create();
                reference->setPlayConfigDetails (2, 2, 48000.0, 64);

                // Settle both, then move every parameter: the block glides its gains from the
                // settled ones and takes every other change at its start.
                for (int i = 0; i < 8; ++i)
                {
                    auto hosted = test_support::Stereo::noise (64, i), local = hosted;
                    float* p[2] = { hosted.left.data(), hosted.right.data() };
                    plugin.effect->processReplacing (plugin.effect, p, p, 64);
                    test_support::process (*reference, local, 64);
                }
                for (int i = 0; i < reference->getNumParameters(); ++i)
                {
                    plugin.effect->setParameter (plugin.effect, hostIndexOf (c.entry.description, i), 0.3f + 0.05f * (float) i);
                    reference->setParameter (i, 0.3f + 0.05f * (float) i);
                }

                const auto input = test_support::Stereo::noise (n, 99);
                const bool silentInput = pattern == inputsNull;
                auto expected = silentInput ? test_support::Stereo::constant (n, 0.0f, 0.0f) : input;
                test_support::process (*reference, expected, n);

                auto a = input, b = input;
                std::vector<float> c1 ((size_t) n, 0.0f), c2 ((size_t) n, 0.0f);
                float* ins[2] = { a.left.data(), a.right.data() };
                float* outs[2] = { c1.data(), c2.data() };
                float** inputs = ins;
                switch (pattern)
                {
                    case separate:           break;
                    case inPlace:            outs[0] = ins[0]; outs[1] = ins[1]; break;
                    case secondOutputNull:   outs[1] = nullptr; break;
                    case outputsShared:      outs[1] = outs[0]; break;
                    case outputCrossesInput: ins[1] = b.right.data(); outs[0] = b.right.data(); break;
                    case inputsNull:         inputs = nullptr; break;
                    case outputsNull:        outs[0] = outs[1] = nullptr; break;
                }
                plugin.effect->processReplacing (plugin.effect, inputs, outs, n);

                // What each host buffer must hold: a shared output ends with the second channel.
                const float* left = pattern == outputsShared ? expected.right.data() : expected.left.data();
                for (int ch = 0; ch < 2; ++ch)
                {
                    if (outs[ch] == nullptr)
                        continue;
                    const float* want = ch == 0 ? left : expected.right.data();
                    for (int k = 0; k < n; ++k)
                        ASSERT_EQ (bitsOf (outs[ch][k]), bitsOf (want[k])) << "channel " << ch << " sample " << k;
                }
            }
}
