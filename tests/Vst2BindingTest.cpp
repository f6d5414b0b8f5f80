// The built VST2 plug-ins, loaded the way a Linux VST2 host loads them: dlopen the .so, call its
// entry point with a host callback, and talk to the effect record through the dispatcher.
#include "QuelvoxAudioProcessor.h"
#include "TestSupport.h"
#include "VarimoAudioProcessor.h"
#include "Vst2Host.h"

#include <gtest/gtest.h>

#include <functional>


using test_support::bitsOf;
using vst2_host::fieldAt;
using vst2_host::Vst2Plugin;

namespace
{
struct Vst2Case
{
    const char* path;
    const char* name;
    const char* uniqueId;
    int numPrograms;
    std::function<std::unique_ptr<FrameAudioProcessor>()> create;
};

const Vst2Case cases[] = {
    { VK_VARIMO_VST2, "++varimo", "+2vo", 10, [] { return std::unique_ptr<FrameAudioProcessor> (new VarimoAudioProcessor()); } },
    { VK_QUELVOX_VST2, "++quelvox", "+2qx", 1, [] { return std::unique_ptr<FrameAudioProcessor> (new QuelvoxAudioProcessor()); } },
};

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
        Vst2Plugin plugin (c.path);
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
        EXPECT_EQ (fieldAt<vst2::VstInt32> (e, 112), fourCC (c.uniqueId));
        EXPECT_EQ (fieldAt<vst2::VstInt32> (e, 116), 0x90002);
        EXPECT_NE (fieldAt<void*> (e, 120), nullptr);     // processReplacing

        const auto flags = fieldAt<vst2::VstInt32> (e, 56);
        EXPECT_NE (flags & vst2::effFlagsHasEditor, 0);
        EXPECT_NE (flags & vst2::effFlagsCanReplacing, 0);
        EXPECT_NE (flags & vst2::effFlagsProgramChunks, 0);
        EXPECT_EQ (flags & vst2::effFlagsIsSynth, 0);
        EXPECT_EQ (flags & vst2::effFlagsCanDoubleReplacing, 0);

        EXPECT_EQ (plugin.text (vst2::effGetEffectName), c.name);
        EXPECT_EQ (plugin.text (vst2::effGetProductString), c.name);
        EXPECT_EQ (plugin.text (vst2::effGetVendorString), "Velderkin");
        EXPECT_EQ (plugin.dispatch (vst2::effGetPlugCategory), vst2::kPlugCategEffect);
        EXPECT_EQ (plugin.dispatch (vst2::effGetVstVersion), 2400);
        EXPECT_EQ (plugin.dispatch (vst2::effGetTailSize), 0);
        // JUCE reports the version code itself for majors 1..100 (0x90002), not 902.
        EXPECT_EQ (plugin.dispatch (vst2::effGetVendorVersion), 0x90002);

        EXPECT_EQ (plugin.dispatch (vst2::effGetProgram), 0);
        plugin.dispatch (vst2::effSetProgram, 0, c.numPrograms - 1);
        EXPECT_EQ (plugin.dispatch (vst2::effGetProgram), c.numPrograms - 1);
        char name[64] = "renamed";
        plugin.dispatch (vst2::effSetProgramName, 0, 0, name);
        EXPECT_EQ (plugin.text (vst2::effGetProgramName), "");
        EXPECT_EQ (plugin.text (vst2::effGetProgramNameIndexed, 0), "");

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
        Vst2Plugin plugin (c.path);
        ASSERT_NE (plugin.effect, nullptr);
        for (const auto& a : answers)
            EXPECT_EQ (plugin.dispatch (vst2::effCanDo, 0, 0, const_cast<char*> (a.question)), a.answer)
                << c.name << " " << a.question;
    }
}

TEST (Vst2Binding, ParametersAreNormalisedWithKeysAndTexts)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Vst2Plugin plugin (c.path);
        ASSERT_NE (plugin.effect, nullptr);
        auto reference = c.create();

        for (int i = 0; i < reference->getNumParameters(); ++i)
        {
            EXPECT_EQ (plugin.text (vst2::effGetParamName, i), reference->getParameterName (i).toStdString());
            EXPECT_EQ (plugin.text (vst2::effGetParamLabel, i), "");
            EXPECT_EQ (plugin.effect->getParameter (plugin.effect, i), reference->getParameter (i)) << i;
            EXPECT_EQ (plugin.text (vst2::effGetParamDisplay, i), reference->getParameterText (i).toStdString()) << i;
            EXPECT_EQ (plugin.dispatch (vst2::effCanBeAutomated, i), 1);

            plugin.effect->setParameter (plugin.effect, i, 0.25f);
            reference->setParameter (i, 0.25f);
            EXPECT_EQ (plugin.effect->getParameter (plugin.effect, i), 0.25f);
            EXPECT_EQ (plugin.text (vst2::effGetParamDisplay, i), reference->getParameterText (i).toStdString()) << i;
        }
    }
}

TEST (Vst2Binding, ChunkIsTheStateBlobForBankAndProgram)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Vst2Plugin source (c.path);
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

            Vst2Plugin target (c.path);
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

    struct Case { int which; int type, channels; int accepted; };
    for (const auto& t : { Case { 0, vst2::kSpeakerArrMono, 1, 0 }, Case { 0, vst2::kSpeakerArrStereo, 2, 1 },
                           Case { 1, vst2::kSpeakerArrMono, 1, 1 }, Case { 1, vst2::kSpeakerArrStereo, 2, 1 },
                           Case { 1, vst2::kSpeakerArr51, 6, 0 } })
    {
        Vst2Plugin plugin (cases[t.which].path);
        ASSERT_NE (plugin.effect, nullptr);
        auto in = arrangement (t.type, t.channels), out = arrangement (t.type, t.channels);
        EXPECT_EQ (plugin.dispatch (vst2::effSetSpeakerArrangement, 0, (vst2::VstIntPtr) &in, &out), t.accepted)
            << cases[t.which].name << " with " << t.channels << " channels";
    }
}

// processReplacing gives the in-process processor's output, sample for sample, stereo for both
// plug-ins and mono for ++quelvox.
TEST (Vst2Binding, ProcessReplacingMatchesTheProcessorInProcess)
{
    constexpr int block = 128;
    for (const auto& c : cases)
        for (int channels : { 2, 1 })
        {
            if (channels == 1 && c.numPrograms != 1)
                continue;   // ++varimo has no mono layout
            SCOPED_TRACE (testing::Message() << c.name << ", " << channels << " channel(s)");

            Vst2Plugin plugin (c.path);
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
                        plugin.effect->setParameter (plugin.effect, i, 0.3f + 0.05f * (float) i);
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
            }
            plugin.dispatch (vst2::effMainsChanged, 0, 0);
        }
}
