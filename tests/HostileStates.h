#pragma once

// State blobs a damaged or hostile session file can hand a plug-in, each with what restoring it
// must do. The state tests restore them in-process, the binding tests through the built VST2 and
// VST3 plug-ins, and the fuzzers start from them.
#include <juce_core/juce_core.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace hostile_states
{
// The blob a plug-in would write around this XML text: magic, length, text, zero byte.
inline juce::MemoryBlock blobFor (const std::string& xmlText, bool trailingZero = true)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xmlText.size());
    out.write (xmlText.data(), xmlText.size());
    if (trailingZero)
        out.writeByte (0);
    out.flush();
    return block;
}

struct Case
{
    std::string name;
    juce::MemoryBlock blob;
    // The value the first parameter reads after restoring, or nothing when the whole state must
    // be ignored.
    std::optional<float> firstParameter;
};

inline std::string repeat (const std::string& s, size_t times)
{
    std::string out;
    out.reserve (s.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += s;
    return out;
}

// `tag` is the plug-in's root tag, `key` its first parameter's key.
inline std::vector<Case> all (const std::string& tag, const std::string& key)
{
    const auto element = [&] (const std::string& attributes) { return "<" + tag + " " + attributes + "/>"; };
    const auto valid = [&] (const std::string& value) { return element ("presetName=\"x\" " + key + "=\"" + value + "\""); };
    const float inf = std::numeric_limits<float>::infinity();

    std::vector<Case> cases = {
        // Once hung JUCE's parser for good: an element start, then a "<?" it never got out of.
        { "unfinished processing instruction", blobFor ("<" + tag + "><?\?>x", false), {} },
        { "unfinished processing instruction, short tag", blobFor ("<l><?\?>>", false), {} },
        // Once overflowed the stack: elements nested 30,000 deep (205 KB), and as deep as fits
        // under the size limit.
        { "nested 30,000 deep", blobFor ("<" + tag + ">" + repeat ("<a>", 30000) + repeat ("</a>", 30000) + "</" + tag + ">"), {} },
        { "nested 9,000 deep", blobFor ("<" + tag + ">" + repeat ("<a>", 9000) + repeat ("</a>", 9000) + "</" + tag + ">"), {} },
        // Once read past the end of the text: invalid UTF-8 inside a quoted attribute.
        { "stray continuation byte", blobFor (element ("presetName=\"a\x80z\" " + key + "=\"1\"")), {} },
        { "overlong encoding", blobFor (element ("presetName=\"\xc0\xaf\" " + key + "=\"1\"")), {} },
        { "encoded surrogate", blobFor (element ("presetName=\"\xed\xa0\x80\" " + key + "=\"1\"")), {} },
        { "code point above U+10FFFF", blobFor (element ("presetName=\"\xf4\x90\x80\x80\" " + key + "=\"1\"")), {} },
        { "sequence cut by the quote", blobFor (element ("presetName=\"\xe2\x82\" " + key + "=\"1\"")), {} },
        { "sequence cut by the end", blobFor ("<" + tag + " presetName=\"\xe2\x82", false), {} },
        // Once overflowed an integer in JUCE's number reader: long runs of digits.
        { "60,000 digits", blobFor (valid ("0.5" + repeat ("0", 59990) + "1")), 0.5f },
        { "exponent of 30 digits", blobFor (valid ("1e" + repeat ("9", 30))), inf },
        { "negative exponent of 30 digits", blobFor (valid ("1e-" + repeat ("9", 30))), 0.0f },
        { "400 integer digits", blobFor (valid ("1" + repeat ("0", 400))), inf },
        // Once took seconds: more attributes or bytes than a state can have.
        { "600,000 attributes", blobFor (element (repeat ("a=\"1\" ", 600000))), {} },
        { "a 50 MB attribute", blobFor (element ("presetName=\"" + repeat ("x", 50 << 20) + "\"")), {} },
        { "one byte over the size limit", blobFor (valid ("0.25") + repeat (" ", 65537 - 9 - valid ("0.25").size())), {} },
        { "exactly at the size limit", blobFor (valid ("0.25") + repeat (" ", 65536 - 9 - valid ("0.25").size())), 0.25f },
        // Read, and saved back in a form that reads again: a name whose escapes grow it fourfold
        // past the size limit, and a plain one that fills the limit before the other attributes.
        { "a preset name that grows when saved", blobFor (element ("presetName=\"" + repeat ("<>\t\n", 4125) + "\" " + key + "=\"0.25\"")), 0.25f },
        { "a preset name up to the size limit", blobFor (element ("presetName=\"" + repeat ("n", 65536 - 9 - element ("presetName=\"\" " + key + "=\"0.25\"").size()) + "\" " + key + "=\"0.25\"")), 0.25f },
        // As many attributes as fit: read in one pass, the first of a repeated key counts.
        { "10,000 attributes", blobFor (element (repeat ("b=\"1\" ", 5000) + key + "=\"0.25\" " + key + "=\"0.75\" " + repeat ("c=\"1\" ", 5000))), 0.25f },
        // Nothing but one element with attributes is a state.
        { "DOCTYPE with an external entity", blobFor ("<!DOCTYPE " + tag + " [<!ENTITY e SYSTEM \"/etc/passwd\">]>" + element ("presetName=\"&e;\" " + key + "=\"1\"")), {} },
        { "entity expansion", blobFor ("<!DOCTYPE " + tag + " [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>" + element ("presetName=\"&b;\"")), {} },
        { "comment", blobFor ("<!-- x -->" + valid ("1")), {} },
        { "processing instruction", blobFor ("<?pi x?>" + valid ("1")), {} },
        { "child element", blobFor ("<" + tag + " " + key + "=\"1\"><a/></" + tag + ">"), {} },
        { "text content", blobFor ("<" + tag + " " + key + "=\"1\">text</" + tag + ">"), {} },
        { "CDATA", blobFor ("<" + tag + " " + key + "=\"1\"><![CDATA[x]]></" + tag + ">"), {} },
        { "second element", blobFor (valid ("1") + valid ("0")), {} },
        { "unclosed quote", blobFor (element (key + "=\"1")), {} },
        { "unknown entity", blobFor (element ("presetName=\"&nbsp;\" " + key + "=\"1\"")), {} },
        { "character reference to zero", blobFor (element ("presetName=\"&#0;\" " + key + "=\"1\"")), {} },
        { "character reference to a surrogate", blobFor (element ("presetName=\"&#xD800;\" " + key + "=\"1\"")), {} },
        { "character reference of 13 digits", blobFor (element ("presetName=\"&#0000000000065;\" " + key + "=\"1\"")), {} },
        { "negative length", [&] { auto b = blobFor (valid ("1")); static_cast<char*> (b.getData())[7] = (char) 0x80; return b; }(), {} },
        // What real states can look like beyond what the plug-in writes: still read.
        { "XML declaration", blobFor ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + valid ("0.125")), 0.125f },
        { "closing tag", blobFor ("<" + tag + " " + key + " = '0.375' >\n</" + tag + " >"), 0.375f },
        { "length beyond the blob", [&] { auto b = blobFor (valid ("0.625")); static_cast<char*> (b.getData())[5] = 0x7f; return b; }(), 0.625f },
        { "entities", blobFor (element ("presetName=\"&AMP;&#233;&#x20ac;&lt;\" " + key + "=\"+0.5e-0\"")), 0.5f },
    };
    return cases;
}
}
