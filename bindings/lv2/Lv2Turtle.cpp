/*
 * Writes the Turtle texts of an LV2 bundle: the manifest, dsp.ttl with each variant's ports,
 * presets.ttl with each factory preset for each variant, and ui.ttl. turtleFor drives it, taking
 * the variants from variantsOf and each variant's ports from portsOf, so a port's lv2:index is its
 * position in that list. writePort and writeControl emit one port's node with no closing
 * separator; the caller joins the nodes with " , " and ends the statement with " .". Numbers go
 * out through numberText, and port values through portRangeOf and presetPortValue.
 */
#include "Lv2Turtle.h"

#include "InlineDisplay.h"
#include "processor/FactoryPresets.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace lv2_binding
{
// std::to_chars without a format gives the shortest text that reads back as the same float, e.g.
// 0.1f as "0.1". Thirty-two characters hold any float in that form.
std::string numberText (float value)
{
    char text[32];
    const auto result = std::to_chars (std::begin (text), std::end (text), value);
    return std::string (text, result.ptr);
}

namespace
{
// Every generated text starts with this full prefix set, whether or not it uses each prefix.
const char* const prefixes =
    "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:   <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix log:    <http://lv2plug.in/ns/ext/log#> .\n"
    "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset:   <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state:  <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix work:   <http://lv2plug.in/ns/ext/worker#> .\n"
    "@prefix xsd:    <http://www.w3.org/2001/XMLSchema#> .\n\n";

// A Turtle string literal.
std::string quoted (const std::string& text)
{
    // Only the double quote and the backslash are escaped, each with a backslash.
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The unit of a display value, as LV2's units extension names it; the attack's units of 10 us
// have no name there and get one of their own.
std::string unitOf (DisplayUnit unit)
{
    // Units that LV2's units extension names come out as a prefixed name, while the ratio and the
    // tens of microseconds come out as an inline unit node. No unit gives an empty string, which
    // writeControl takes as writing no units:unit at all.
    switch (unit)
    {
        case DisplayUnit::decibels:           return "units:db";
        case DisplayUnit::seconds:            return "units:s";
        case DisplayUnit::samples:            return "units:frame";
        case DisplayUnit::percent:            return "units:pc";
        case DisplayUnit::hertz:              return "units:hz";
        case DisplayUnit::tensOfMicroseconds: return "[\n\t\t\ta units:Unit ;\n\t\t\trdfs:label \"tens of microseconds\" ;\n"
                                                     "\t\t\tunits:symbol \"\xc3\x97" "10 \xc2\xb5s\" ;\n"
                                                     "\t\t\tunits:render \"%f \xc3\x97" "10 \xc2\xb5s\"\n\t\t]";
        case DisplayUnit::ratio:              return "[\n\t\t\ta units:Unit ;\n\t\t\trdfs:label \"ratio\" ;\n"
                                                     "\t\t\tunits:symbol \":1\" ;\n"
                                                     "\t\t\tunits:render \"%f:1\"\n\t\t]";
        case DisplayUnit::none:               break;
    }
    return {};
}

void writeControl (std::ostream& out, const ParameterDescriptor& d, bool optional)
{
    // Default, minimum and maximum are written in port values, so a ratio port's come out
    // inverted. writePort has already written the separator before these lines, and nothing is
    // written after the last property, so writePort decides how the node ends.
    const auto range = portRangeOf (d);
    out << "\t\tlv2:default " << numberText (range.defaultValue) << " ;\n"
        << "\t\tlv2:minimum " << numberText (range.minimum) << " ;\n"
        << "\t\tlv2:maximum " << numberText (range.maximum);

    // Properties are gathered first, so the first one opens lv2:portProperty and the rest follow
    // after commas. A toggle gets both lv2:integer and lv2:enumeration, and an optional control
    // gets lv2:connectionOptional.
    std::vector<std::string> properties;
    if (d.scale == DisplayScale::logarithmic)
        properties.push_back ("pprops:logarithmic");
    if (d.wholeNumbers || d.isToggle())
        properties.push_back ("lv2:integer");
    if (d.isToggle())
        properties.push_back ("lv2:enumeration");
    if (d.soundless)
        properties.push_back ("pprops:notAutomatic");
    if (optional)
        properties.push_back ("lv2:connectionOptional");
    for (size_t i = 0; i < properties.size(); ++i)
        out << (i == 0 ? " ;\n\t\tlv2:portProperty " : " , ") << properties[i];

    if (const auto unit = unitOf (d.unit); ! unit.empty())
        out << " ;\n\t\tunits:unit " << unit;

    // A top word labels the port's maximum, and a toggle's two words label 0 and 1.
    if (d.topWord.shown != nullptr)
        out << " ;\n\t\tlv2:scalePoint [\n\t\t\trdfs:label " << quoted (d.topWord.shown) << " ;\n\t\t\trdf:value "
            << numberText (range.maximum) << "\n\t\t]";
    if (d.isToggle())
        out << " ;\n\t\tlv2:scalePoint [\n\t\t\trdfs:label " << quoted (d.shownWords.off) << " ;\n\t\t\trdf:value 0\n\t\t] , [\n"
            << "\t\t\trdfs:label " << quoted (d.shownWords.on) << " ;\n\t\t\trdf:value 1\n\t\t]";
}

void writePort (std::ostream& out, const ProcessorDescription& description, const Port& port, int index)
{
    // Key inputs count as audio inputs here. Controls are the only input control ports; levels,
    // gain reduction and correlation are the output control ports.
    const bool audio = port.kind == PortKind::audioIn || port.kind == PortKind::audioOut || port.kind == PortKind::keyIn;
    const bool input = port.kind == PortKind::audioIn || port.kind == PortKind::control || port.kind == PortKind::keyIn;
    out << "[\n\t\ta lv2:" << (input ? "InputPort" : "OutputPort") << " , lv2:" << (audio ? "AudioPort" : "ControlPort") << " ;\n"
        << "\t\tlv2:index " << index << " ;\n"
        << "\t\tlv2:symbol " << quoted (port.symbol) << " ;\n"
        << "\t\tlv2:name " << quoted (port.name);

    if (port.kind == PortKind::control)
    {
        out << " ;\n";
        writeControl (out, description.parameters[port.item], port.optional);
    }
    else if (port.kind == PortKind::level)
    {
        out << " ;\n\t\tlv2:default " << numberText (lowestLevelDb) << " ;\n\t\tlv2:minimum " << numberText (lowestLevelDb)
            << " ;\n\t\tlv2:maximum " << numberText (highestLevelDb) << " ;\n\t\tunits:unit units:db";
    }
    else if (port.kind == PortKind::gainReduction)
    {
        out << " ;\n\t\tlv2:default 0 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum " << numberText (highestReductionDb)
            << " ;\n\t\tunits:unit units:db";
    }
    else if (port.kind == PortKind::correlation)
    {
        out << " ;\n\t\tlv2:default 0 ;\n\t\tlv2:minimum -1 ;\n\t\tlv2:maximum 1";
    }
    // Only output ports take the optional flag here. A control's flag goes out in writeControl and
    // a key input's goes out with isSideChain just below, so neither gets it twice.
    if (! input && port.optional)
        out << " ;\n\t\tlv2:portProperty lv2:connectionOptional";
    if (port.kind == PortKind::keyIn)
        out << " ;\n\t\tlv2:portProperty lv2:isSideChain , lv2:connectionOptional";
    out << "\n\t]";
}
} // namespace

float presetPortValue (const ParameterDescriptor& d, float normalised)
{
    // The port value nearest the setting whose reading is the setting exactly (the mapping and its
    // inverse are each rounded once): a few floats either side of the first guess.
    const float first = portValueOf (d, normalised);
    // The search steps outward one float at a time on both sides, trying the lower neighbour
    // before the upper, for at most 64 steps. When nothing within reach maps back exactly, the
    // first guess stands.
    float candidate = first, below = first, above = first;
    for (int step = 0; step < 64 && normalisedOfPortValue (d, candidate) != normalised; ++step)
    {
        below = std::nextafter (below, -INFINITY);
        above = std::nextafter (above, INFINITY);
        candidate = normalisedOfPortValue (d, below) == normalised ? below : above;
    }
    return normalisedOfPortValue (d, candidate) == normalised ? candidate : first;
}

std::string presetUriOf (const PluginIdentity& identity, const Variant& variant, const char* presetName)
{
    // The stereo variant's presets under the plug-in's URI, each other one's apart (its ports
    // differ): "#preset-mono-...", "#preset-sidechain-...".
    const bool mainVariant = variant.uri == identity.lv2Uri;
    // The variant under the identity's URI takes no word, and any other takes its fragment, so
    // "#mono" gives "#preset-mono-" followed by the preset's slug.
    const auto word = mainVariant ? std::string() : variant.uri.substr (variant.uri.find ('#') + 1) + "-";
    return std::string (identity.lv2Uri) + "#preset-" + word + factory_presets::slugOf (presetName);
}

BundleText turtleFor (const PluginIdentity& identity, const ProcessorDescription& description, const std::string& binary)
{
    const auto variants = variantsOf (identity, description);
    const auto ui = uiUriOf (identity);
    BundleText text;

    std::ostringstream manifest;
    manifest << prefixes;
    // Each variant gets one manifest entry, all pointing at the same binary and dsp.ttl, and the
    // UI's entry follows them.
    for (const auto& v : variants)
        manifest << "<" << v.uri << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << binary << "> ;\n\trdfs:seeAlso <dsp.ttl> .\n\n";
    manifest << "<" << ui << ">\n\ta ui:X11UI ;\n\tlv2:binary <" << binary << "> ;\n\trdfs:seeAlso <ui.ttl> .\n";

    std::ostringstream presets;
    presets << prefixes;
    for (const auto& v : variants)
    {
        // Presets are written for each variant because the variants' port lists differ: a mono
        // variant has no stereo-only controls, so its presets carry fewer values.
        const auto ports = portsOf (description, v);
        for (int p = 0; p < description.numPresets; ++p)
        {
            const auto& preset = description.presets[p];
            const auto uri = presetUriOf (identity, v, preset.name);
            manifest << "\n<" << uri << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << v.uri << "> ;\n\trdfs:seeAlso <presets.ttl> .\n";

            const auto values = factory_presets::normalisedValues (description, preset);
            presets << "<" << uri << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << v.uri << "> ;\n\trdfs:label " << quoted (preset.name)
                    << " ;\n\tlv2:port ";
            bool first = true;
            // Each control port, released or not, gets the preset's value at its parameter's
            // index. The value is converted so that the port reads back to the exact normalised
            // setting; other kinds of port are skipped.
            for (const auto& port : ports)
            {
                if (port.kind != PortKind::control)
                    continue;
                const auto& d = description.parameters[port.item];
                presets << (first ? "[\n" : " , [\n") << "\t\tlv2:symbol " << quoted (port.symbol) << " ;\n\t\tpset:value \""
                        << numberText (presetPortValue (d, values[(size_t) port.item])) << "\"^^xsd:float\n\t]";
                first = false;
            }
            presets << " .\n\n";
        }
    }
    text.manifest = manifest.str();
    text.presets = presets.str();

    std::ostringstream dsp;
    dsp << prefixes;
    // The inline display's feature and extension URIs are declared once for the file, and each
    // variant that draws one then names them.
    if (description.drawsInlineDisplay)
        dsp << "<" << inline_display::queueDrawUri << ">\n\ta lv2:Feature .\n\n<" << inline_display::interfaceUri
            << ">\n\ta lv2:ExtensionData .\n\n";
    for (const auto& v : variants)
    {
        // Every variant reports the same minor version, worked out from the parameter table, and
        // the same UI.
        dsp << "<" << v.uri << ">\n"
            << "\ta lv2:Plugin , lv2:" << identity.lv2Class << " , doap:Project ;\n"
            << "\tdoap:name " << quoted (v.name) << " ;\n"
            << "\tdoap:maintainer [\n\t\tfoaf:name " << quoted (identity.manufacturer) << " ;\n"
            << "\t\tfoaf:homepage <" << identity.website << "> ;\n\t\tfoaf:mbox <mailto:" << identity.email << ">\n\t] ;\n"
            << "\tlv2:minorVersion " << minorVersionOf (description) << " ;\n"
            << "\tlv2:microVersion " << microVersion << " ;\n"
            << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , log:log , work:schedule"
            << (description.drawsInlineDisplay ? " , <" + std::string (inline_display::queueDrawUri) + ">" : std::string()) << " ;\n"
            << "\tlv2:extensionData state:interface , work:interface"
            << (description.drawsInlineDisplay ? " , <" + std::string (inline_display::interfaceUri) + ">" : std::string()) << " ;\n"
            << "\tui:ui <" << ui << "> ;\n"
            << "\tlv2:port ";
        // Each port's index is its position in this list, and the ports are joined with commas
        // into one lv2:port statement.
        const auto ports = portsOf (description, v);
        for (size_t i = 0; i < ports.size(); ++i)
        {
            if (i > 0)
                dsp << " , ";
            writePort (dsp, description, ports[i], (int) i);
        }
        dsp << " .\n\n";
    }
    text.dsp = dsp.str();

    std::ostringstream uiText;
    // The UI requires the idle interface, a parent window and direct access to the plug-in
    // instance; resizing and touch are optional.
    uiText << prefixes
           << "<" << ui << ">\n"
           << "\tlv2:requiredFeature ui:idleInterface , ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
           << "\tlv2:optionalFeature ui:resize , ui:touch , ui:noUserResize ;\n"
           << "\tlv2:extensionData ui:idleInterface .\n";
    text.ui = uiText.str();
    return text;
}
}
