// The saved state: its blob layout, the XML inside it, and what restoring accepts.
#include "HostileStates.h"
#include "Plugins.h"
#include "ProjectVersion.h"
#include "QuelvoxAudioProcessor.h"
#include "TestSupport.h"
#include "VarimoAudioProcessor.h"
#include "processor/StateXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using test_support::bitsOf;

namespace
{
juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::String xmlTextOf (const juce::MemoryBlock& blob)
{
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
}

// The blob the plug-in would write for this XML text.
juce::MemoryBlock blobFor (const juce::String& xmlText)
{
    return hostile_states::blobFor (xmlText.toStdString());
}

void restore (juce::AudioProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), (int) blob.getSize());
}

const float tricky[] = { 0.1f, 1.0f / 3.0f, 0.6666667f, 1.0e-8f, -0.25f, 1.5f, 1.0e-40f, 0.99999994f };
} // namespace

TEST (State, FreshProcessorWritesTheExactBlob)
{
    VarimoAudioProcessor p;
    const auto blob = stateOf (p);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());

    ASSERT_GT (blob.getSize(), 9u);
    // Magic 0x21324356 and the text length, both little-endian, then the text and a zero byte.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    // The first release's parameters, then those added since, each at the value it starts with.
    juce::String later;
    for (int i = 6; i < p.getDescription().numParameters; ++i)
        later << " " << p.getParameterName (i) << "=\"" << state_xml::formatNumber ((double) p.getParameter (i)) << "\"";
    EXPECT_EQ (xmlTextOf (blob),
               "<varimo pluginVersion=\"" + juce::String (project_version::major) + "\" presetName=\"no preset\" midgain=\"0.5\" sidegain=\"0.5\" "
               "direction=\"0\" color=\"0\" ingain=\"0.5\" outgain=\"0.5\"" + later + "/>");
}

TEST (State, RoundTripRestoresEveryValueBitForBitAndThePresetName)
{
    VarimoAudioProcessor source;
    for (int i = 0; i < source.getDescription().numParameters; ++i)
        source.setParameter (i, tricky[(size_t) (i + 2) % std::size (tricky)]);

    // The preset name only arrives through a state; give it one XML has to escape.
    const juce::String name = juce::String::fromUTF8 ("a<b> & \"c\" 'd' \xc3\xa9\xe2\x82\xac\ttab");
    juce::XmlElement named ("varimo");
    source.saveStateToXML (named);
    named.setAttribute ("presetName", name);
    source.loadStateFromXML (&named);
    ASSERT_EQ (source.getPresetName(), name);

    VarimoAudioProcessor target;
    restore (target, stateOf (source));

    for (int i = 0; i < source.getDescription().numParameters; ++i)
        EXPECT_EQ (bitsOf (target.getParameter (i)), bitsOf (source.getParameter (i))) << "index " << i;
    EXPECT_EQ (target.getPresetName(), name);
    EXPECT_TRUE (stateOf (target).matches (stateOf (source).getData(), stateOf (source).getSize()));
}

TEST (State, NumbersRoundTripExactlyThroughTheirText)
{
    struct Case { double value; const char* text; };
    const Case cases[] = {
        { 9.0, "9" }, { 0.5, "0.5" }, { 0.0, "0" }, { -20.0, "-20" }, { 1.5, "1.5" },
        { (double) 0.1f, "0.10000000149011611938" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (state_xml::formatNumber (c.value), c.text);

    // Every float survives float -> double -> text -> double -> float, as restoring reads it.
    juce::Random random (42);
    for (int i = 0; i < 200000; ++i)
    {
        const auto bits = (juce::uint32) random.nextInt();
        float f;
        std::memcpy (&f, &bits, sizeof f);
        if (! std::isfinite (f))
            continue;
        const auto back = (float) state_xml::formatNumber ((double) f).getDoubleValue();
        ASSERT_EQ (bitsOf (back), bitsOf (f)) << state_xml::formatNumber ((double) f);
    }
}

TEST (State, RootTagIsMatchedIgnoringCase)
{
    VarimoAudioProcessor p;
    restore (p, blobFor ("<VARIMO presetName=\"loud\" midgain=\"1\" sidegain=\"0.25\" direction=\"1\" "
                         "color=\"0.5\" ingain=\"0.75\" outgain=\"0\"/>"));
    EXPECT_EQ (p.getPresetName(), "loud");
    EXPECT_EQ (p.getParameter (0), 1.0f);
    EXPECT_EQ (p.getParameter (1), 0.25f);
    EXPECT_EQ (p.getParameter (5), 0.0f);
}

TEST (State, UnreadableOrForeignStatesChangeNothing)
{
    const auto valid = blobFor ("<varimo presetName=\"x\" midgain=\"1\"/>");
    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] = 0x57;

    const juce::MemoryBlock cases[] = {
        blobFor ("<quelvox presetName=\"other\" midgain=\"1\"/>"),
        blobFor ("<varimos midgain=\"1\"/>"),
        blobFor ("not xml at all"),
        blobFor (""),
        wrongMagic,
        juce::MemoryBlock (valid.getData(), 8),
        juce::MemoryBlock ("garbage!garbage!garbage!", 24),
        juce::MemoryBlock(),
    };

    for (const auto& blob : cases)
    {
        VarimoAudioProcessor p;
        p.setParameter (2, 0.7f);
        const auto before = stateOf (p);
        restore (p, blob);
        EXPECT_TRUE (stateOf (p) == before) << xmlTextOf (blob);
    }

    VarimoAudioProcessor p;
    p.loadStateFromXML (nullptr);
    EXPECT_EQ (p.getPresetName(), "no preset");
}

TEST (State, MissingOrNonNumericAttributesRestoreZero)
{
    VarimoAudioProcessor p;
    restore (p, blobFor ("<varimo pluginVersion=\"9\" midgain=\"0.75\" sidegain=\"loud\" direction=\"1\" "
                         "color=\"0.25\" outgain=\"1\"/>"));

    EXPECT_EQ (p.getPresetName(), "");
    EXPECT_EQ (p.getParameter (0), 0.75f);
    EXPECT_EQ (p.getParameter (1), 0.0f);
    EXPECT_EQ (p.getParameter (4), 0.0f);
    EXPECT_EQ (p.getParameterScaled (4), -20.0f);
    EXPECT_EQ (p.getParameter (5), 1.0f);
}

// Hosts' own controls learn the restored values from the listeners: every parameter once, in
// order, as stored (unclamped), and never as a gesture (a host would record it as automation).
// An ignored state announces nothing.
TEST (State, RestoringAnnouncesEveryValueWithoutAGestureAndKeepsItUnclamped)
{
    test_support::CountingListener listener;

    VarimoAudioProcessor p;
    p.addListener (&listener);
    restore (p, blobFor ("<varimo presetName=\"\" midgain=\"-0.5\" sidegain=\"2\" direction=\"0\" color=\"0.25\" "
                         "ingain=\"0.5\" outgain=\"0.75\" somethingelse=\"3\"/>"));
    EXPECT_EQ (p.getParameter (0), -0.5f);
    EXPECT_EQ (p.getParameter (1), 2.0f);
    // The keys added since (the width mode and the switches) are absent: their absent values.
    EXPECT_EQ (listener.events, (std::vector<std::string> { "0 = -0.5", "1 = 2", "2 = 0", "3 = 0.25", "4 = 0.5", "5 = 0.75", "6 = 0",
                                                            "7 = 0", "8 = 0", "9 = 0", "10 = 0" }));
    EXPECT_EQ (listener.gestures, 0);

    listener.events.clear();
    restore (p, blobFor ("<varimo midgain=\"0.5\"><child/></varimo>"));
    EXPECT_TRUE (listener.events.empty());
    p.removeListener (&listener);
}

// Whatever the bytes, restoring returns, reads nothing out of bounds, and either ignores the state
// as a whole or reads it as it means; each case once hung, crashed or overran JUCE's parser, or
// is a shape a real state can take. What a state restores, a fresh instance reads back from what
// the first one saves.
TEST (State, HostileBlobsAreIgnoredWholeOrReadAsTheyMean)
{
    for (const auto& plugin : test_support::plugins())
    {
        const auto& create = plugin.create;
        const std::string tag = plugin.key;
        const auto key = create()->getParameterName (0).toStdString();
        for (const auto& c : hostile_states::all (tag, key))
        {
            SCOPED_TRACE (tag + ": " + c.name);
            auto p = create();
            p->setParameter (0, 0.7f);
            const auto before = stateOf (*p);
            restore (*p, c.blob);

            if (c.firstParameter)
                EXPECT_EQ (bitsOf (p->getParameter (0)), bitsOf (*c.firstParameter));
            else
                EXPECT_TRUE (stateOf (*p) == before);

            auto fresh = create();
            restore (*fresh, stateOf (*p));
            EXPECT_TRUE (stateOf (*fresh) == stateOf (*p));
        }
    }
}

TEST (State, PresetNameDecodesEveryEntityForm)
{
    VarimoAudioProcessor p;
    restore (p, blobFor ("<varimo presetName=\"&amp;&Quot;&apos;&lt;&gt;&#233;&#x20AC;&#X1F600;\"/>"));
    EXPECT_EQ (p.getPresetName(), juce::String::fromUTF8 ("&\"'<>\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"));
}

// The number syntax JUCE's reader takes, read correctly rounded whatever the length; where JUCE
// reads a text without trouble both agree.
TEST (State, NumbersReadLikeJuceButForAnyLength)
{
    const char* sane[] = { "0.25", " \t0.5", "+0.5", "-3", "1.5e2", "1.5E-2", "abc", "", "5abc", ".5", "5.",
                           "0x10", "1e", "--5", "-", "0.10000000149011611938", "1e308", "-1e-300", "2.5e+3" };
    for (const char* text : sane)
        EXPECT_EQ (state_xml::readNumber (text), juce::String (text).getDoubleValue()) << "\"" << text << "\"";

    EXPECT_TRUE (std::isnan (state_xml::readNumber ("nan")));
    EXPECT_TRUE (std::isnan (state_xml::readNumber ("-NaN(123)")));
    EXPECT_EQ (state_xml::readNumber ("INF"), std::numeric_limits<double>::infinity());
    EXPECT_EQ (state_xml::readNumber ("-infinity"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ (state_xml::readNumber ("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ (state_xml::readNumber ("-1e400"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ (state_xml::readNumber (juce::String ("0.000" + std::string (500, '0') + "1e500")), 1e-4);
    EXPECT_EQ (state_xml::readNumber (juce::String (std::string (500, '9') + "e-600")), 1e-100);
    EXPECT_EQ (state_xml::readNumber ("1e-99999999999999999999"), 0.0);
    EXPECT_EQ (state_xml::readNumber (juce::String ("0." + std::string (10000, '3'))), 1.0 / 3.0);
    EXPECT_TRUE (std::signbit (state_xml::readNumber ("-0")));
}

// The store keeps what it was given and the state gives it back bit for bit: infinities, NaN and
// negative zero included, and a state saved from such values saves again unchanged.
TEST (State, NonFiniteValuesRoundTrip)
{
    const float values[] = { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), -0.0f, 1.0e30f, -1.0e-45f };

    QuelvoxAudioProcessor source;
    for (int i = 0; i < (int) std::size (values); ++i)
        source.setParameter (i, values[i]);

    QuelvoxAudioProcessor target;
    restore (target, stateOf (source));
    for (int i = 0; i < source.getDescription().numParameters; ++i)
        EXPECT_EQ (bitsOf (target.getParameter (i)), bitsOf (source.getParameter (i))) << i;
    EXPECT_TRUE (stateOf (target) == stateOf (source));
}

// A preset name restored from a hand-made state can be longer than a state may be once its
// characters are escaped: the state is saved with the name cut to its longest beginning that
// still fits, and the rest of the state as it is.
TEST (State, APresetNameTooLongToSaveIsCutToTheLongestBeginningThatFits)
{
    const auto name = juce::String (hostile_states::repeat ("<>\t\n", 4125));
    VarimoAudioProcessor p;
    restore (p, blobFor ("<varimo presetName=\"" + name + "\" midgain=\"0.25\"/>"));
    ASSERT_EQ (p.getPresetName(), name);

    const auto saved = stateOf (p);
    EXPECT_LE (saved.getSize(), (size_t) state_xml::maximumBlobSize);

    VarimoAudioProcessor fresh;
    restore (fresh, saved);
    const auto kept = fresh.getPresetName();
    EXPECT_TRUE (name.startsWith (kept));
    EXPECT_GT (kept.length(), 0);
    EXPECT_EQ (fresh.getParameter (0), 0.25f);

    // One character more would not fit.
    juce::XmlElement element ("varimo");
    fresh.saveStateToXML (element);
    element.setAttribute ("presetName", name.substring (0, kept.length() + 1));
    juce::MemoryBlock longer;
    state_xml::writeBlob (element, longer);
    EXPECT_GT (longer.getSize(), (size_t) state_xml::maximumBlobSize);
}
