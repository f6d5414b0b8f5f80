/*
 * Checks a processor's parameter table against the rules its header sets out and returns one
 * sentence per broken rule, each naming the processor, the row's index and its key. problemsOf
 * walks the rows once, testing each row against all earlier keys, against the first-release and
 * product versions, and against the row just before it.
 */
#include "ParameterHistory.h"

#include <cctype>
#include <cstring>

namespace parameter_history
{
namespace
{
bool isSymbol (const char* key)
{
    if (key == nullptr || *key == 0 || std::isdigit ((unsigned char) *key))
        return false;
    for (const char* c = key; *c != 0; ++c)
        if (! (std::isalnum ((unsigned char) *c) || *c == '_') || (unsigned char) *c > 127)
            return false;
    return true;
}

std::string version (std::uint32_t code)
{
    // One byte per part, with the top byte ignored: 0x010203 reads "1.2.3".
    return std::to_string ((code >> 16) & 0xff) + "." + std::to_string ((code >> 8) & 0xff) + "." + std::to_string (code & 0xff);
}
} // namespace

std::vector<std::string> problemsOf (const ProcessorDescription& description, std::uint32_t productVersion)
{
    std::vector<std::string> problems;
    const auto say = [&] (int index, const std::string& what)
    {
        const auto* key = description.parameters[index].key;
        problems.push_back (std::string (description.name) + " parameter " + std::to_string (index) + " ("
                            + (key != nullptr ? key : "no key") + "): " + what);
    };

    for (int i = 0; i < description.numParameters; ++i)
    {
        const auto& d = description.parameters[i];
        if (! isSymbol (d.key))
            say (i, "its key is not a symbol (letters, digits and _, not starting with a digit)");
        // A key used three times gives the third row two messages, one for each earlier match;
        // null keys are left to the symbol check.
        for (int j = 0; j < i; ++j)
            if (d.key != nullptr && description.parameters[j].key != nullptr && std::strcmp (d.key, description.parameters[j].key) == 0)
                say (i, "its key is already parameter " + std::to_string (j) + "'s");

        if (d.since < firstReleaseVersion)
            say (i, "added in " + version (d.since) + ", before the first release (" + version (firstReleaseVersion) + ")");
        if (d.since > productVersion)
            say (i, "added in " + version (d.since) + ", after this version (" + version (productVersion) + ")");
        // Only neighbouring rows are compared, so versions must never decrease from one row to the
        // next.
        if (i > 0 && d.since < description.parameters[i - 1].since)
            say (i, "added in " + version (d.since) + " but after a parameter of " + version (description.parameters[i - 1].since)
                        + ": new parameters go at the end");

        // Negated so that a NaN absent value, which fails both comparisons, is reported too.
        if (! (d.absentValue >= 0.0f && d.absentValue <= 1.0f))
            say (i, "its absent value is not a normalised value (0 to 1)");
        if (d.since == firstReleaseVersion && d.absentValue != 0.0f)
            say (i, "of the first release, whose states without it have always restored 0.0");
    }
    return problems;
}
}
