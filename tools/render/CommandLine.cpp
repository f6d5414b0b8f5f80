/*
 * Turns argv into Options in three passes. First every argument is checked as UTF-8 and converted.
 * Next a scan for help or version ends parsing at once. Finally takeOptions pulls out the options
 * and their values, and leaves the positional words for placeWords to sort into a command, stages
 * and inputs. Numbers are range-checked as they are read, and every refusal is a UsageError,
 * thrown before anything is written.
 */
#include "CommandLine.h"

#include "Chain.h"
#include "UsageError.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace render
{
// The ranges given here (--block 1..65536, --jobs, --bits 16|24|32) match the ones takeOptions
// enforces, so a change to one needs the same change to the other.
const char* const usageText = R"(usage:
  velderkin-render STAGE... INPUT... -o OUTPUT [options]   render files through one plug-in or a chain
  velderkin-render curve quelvox [--set ...] [--state FILE] [--from DB] [--to DB] [--step DB]
                                                           print the static curve (input dB, output dB)
  velderkin-render signal OUTPUT [--seconds S]             write a demo signal (stereo, 48 kHz, 24 bit)
  velderkin-render keys PLUGIN                             list a plug-in's keys, names, values and defaults
                                                           (also: --help PLUGIN)
  velderkin-render presets PLUGIN                          list a plug-in's factory presets and their settings

stages (one pass through all of them, in order):
  varimo, quelvox          a plug-in with its defaults (or --set, --state, --automate below)
  quelvox:KEY=VALUE,...    a plug-in with settings of its own, e.g. quelvox:ratio=4:1,threshold=-30
                           (preset=NAME among them: start from that factory preset;
                           keyfile=FILE: its key input from that file, as --key)
  widen:DB                 ++varimo's width in one instance (width mode), the side changed by DB
  e.g. M/S compression:    varimo:direction=lr2ms quelvox:ratio=4:1,stereolinked=unlinked varimo:direction=ms2lr

inputs and outputs:
  INPUT                    an audio file (WAV, RF64, W64, AIFF, FLAC, CAF, Ogg, Opus, MP3), a folder
                           (its audio files), or - for a WAV stream on standard input
  -o, --output PATH        the output file (its format by its extension), - for a WAV stream on
                           standard output, or a folder (an existing one, or a name ending in /,
                           made if missing) for several inputs, which keep their names
  -t, --type EXT           the format of the files written into a folder (wav, flac, ...)
  -r, --recursive          folders given as inputs with their subfolders (kept under the output)

options:
  --set KEY=VALUE          a parameter as the plug-in shows it: dB, seconds, the attack in units of
                           10 us, the ratio as 4:1 (compresses) or 1:4 (expands), rms|peak,
                           linked|unlinked, lr2ms|ms2lr (repeatable; after --state; one stage only)
  --state FILE             start from a saved state (as hosts save it; one stage only)
  --preset NAME            start from a factory preset (velderkin-render presets PLUGIN; case,
                           spaces and signs do not matter: vocal-leveller; one stage only)
  --save-state FILE        write the state the render starts from (one stage only)
  --key FILE               ++quelvox's key input from FILE (same rate and channels as the input;
                           silence after its end) and key=external unless set; one stage only
  --automate KEY=FROM:TO   a straight line from the first frame to the last (repeatable; one stage only)
  --block N                frames per block, 1..65536 (default 512)
  --bits 16|24|32          output bits per sample (default: the input's; 32 is float)
  --no-dither              round to 16 bits without the TPDF dither added by default
  --clip-error             samples beyond full scale fail the render (the target stays as it was)
  --plot PATH              a PNG of what every stage did (a folder for several inputs)
  --jobs N                 files rendered at once (default: one per core)
  -q, --quiet              no progress bar and no summary
  --help, --version

exit status: 0 everything was written; 1 something failed (stderr names what was written and
what not); 2 the command line was refused and nothing was written; 128+N stopped by signal N.
)";

namespace
{
int parseInt (const juce::String& option, const juce::String& text, int lowest, int highest)
{
    // Digits only, so signs, points and blanks are refused; containsOnly accepts an empty string,
    // hence the isEmpty check; at most 9 digits keeps the value below 10^9, inside int, before
    // getIntValue reads it. For example, "--block 0" gives "a whole number from 1 to 65536".
    if (! text.containsOnly ("0123456789") || text.isEmpty() || text.length() > 9 || text.getIntValue() < lowest
        || text.getIntValue() > highest)
        throw UsageError (option.toStdString() + " " + text.toStdString() + ": a whole number from " + std::to_string (lowest) + " to "
                          + std::to_string (highest));
    return text.getIntValue();
}

// An extension alone ("flac", ".flac"): it becomes part of every name written into the folder.
juce::String parseType (const juce::String& option, const juce::String& text)
{
    // Leading dots and case are dropped, so ".flac", "FLAC" and "..flac" all give "flac"; the
    // result must be 1 to 8 lowercase letters or digits.
    const auto type = text.trimCharactersAtStart (".").toLowerCase();
    if (type.isEmpty() || type.length() > 8 || ! type.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789"))
        throw UsageError (option.toStdString() + " " + text.toStdString() + ": an extension such as wav or flac");
    return type;
}

double parseDouble (const juce::String& option, const juce::String& text)
{
    const auto s = text.toStdString();
    char* end = nullptr;
    // The end pointer must reach the end of the string, so "3dB" is refused; isfinite refuses
    // "inf", "nan" and values that overflow to infinity.
    const double v = std::strtod (s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size() || ! std::isfinite (v))
        throw UsageError (option.toStdString() + " " + s + ": not a number");
    return v;
}
} // namespace

namespace
{
// The options into `o`; returns the words that are no option (plug-ins, stages, inputs), in order.
juce::StringArray takeOptions (const juce::StringArray& args, Options& o)
{
    // Advances i past the value so the loop does not read it again as a word; a value starting
    // with '-' (as in "--from -40") is taken as it is, not as an option.
    auto value = [&] (int& i) -> juce::String
    {
        if (i + 1 >= args.size())
            throw UsageError (args[i].toStdString() + " needs a value");
        return args[++i];
    };

    juce::StringArray positional;
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // "-" on its own is a word (standard input or output), and after "--" every argument is a
        // word, so names that start with '-' can still be given.
        if (optionsEnded || a == "-" || ! a.startsWith ("-"))
            positional.add (a);
        else if (a == "--")                          optionsEnded = true;
        else if (a == "-o" || a == "--output")       o.output = value (i);
        else if (a == "-t" || a == "--type")         o.type = parseType (a, value (i));
        else if (a == "--set")                       o.sets.add (value (i));
        else if (a == "--automate")                  o.automations.add (value (i));
        else if (a == "--state")                     o.stateFile = value (i);
        else if (a == "--save-state")                o.saveState = value (i);
        else if (a == "--preset")                    o.preset = value (i);
        else if (a == "--key")                       o.keyFile = value (i);
        else if (a == "--plot")                      o.plot = value (i);
        else if (a == "--block")                     o.block = parseInt (a, value (i), 1, 65536);
        else if (a == "--bits")                      o.bits = parseInt (a, value (i), 1, 64);
        else if (a == "--jobs")                      o.jobs = parseInt (a, value (i), 1, 1024);
        else if (a == "--from")                      o.from = parseDouble (a, value (i));
        else if (a == "--to")                        o.to = parseDouble (a, value (i));
        else if (a == "--step")                      o.step = parseDouble (a, value (i));
        else if (a == "--seconds")                   o.seconds = parseDouble (a, value (i));
        else if (a == "--no-dither")                 o.dither = false;
        else if (a == "--clip-error")                o.clipIsError = true;
        else if (a == "-r" || a == "--recursive")    o.recursive = true;
        else if (a == "-q" || a == "--quiet")        o.quiet = true;
        else throw UsageError ("unknown option " + a.toStdString());
    }
    // Checked after the loop, so the message shows the final value when --bits appears more than
    // once.
    if (o.bits != 0 && o.bits != 16 && o.bits != 24 && o.bits != 32)
        throw UsageError ("--bits " + std::to_string (o.bits) + ": use 16, 24 or 32");
    return positional;
}

// The command and its words: "curve PLUGIN", "signal FILE", or stages (leading, as long as the
// words name stages) and inputs.
void placeWords (const juce::StringArray& words, Options& o)
{
    // Reached, for example, when the command line holds options only.
    if (words.isEmpty())
        throw UsageError ("no plug-in given");
    const auto& first = words[0];
    if (first == "keys" || first == "presets")
    {
        o.command = first == "keys" ? Options::Command::keys : Options::Command::presets;
        // Exactly one plain plug-in key: settings after a colon, "widen" and any extra words are
        // all refused.
        if (words.size() != 2 || ! namesStage (words[1]) || words[1].containsChar (':') || words[1] == "widen")
            throw UsageError (first.toStdString() + " takes one plug-in: velderkin-render " + first.toStdString() + " quelvox");
        o.stages.add (words[1]);
        return;
    }
    if (first == "curve" || first == "signal")
    {
        o.command = first == "curve" ? Options::Command::curve : Options::Command::signal;
        // "curve" needs its plug-in word, and any words after it go to the inputs; "signal" passes
        // every word after itself to the inputs, where its output file name ends up.
        if (o.command == Options::Command::curve && words.size() < 2)
            throw UsageError ("curve needs a plug-in: velderkin-render curve quelvox ...");
        if (o.command == Options::Command::curve)
            o.stages.add (words[1]);
        for (int i = o.command == Options::Command::curve ? 2 : 1; i < words.size(); ++i)
            o.inputs.add (words[i]);
        return;
    }

    int i = 0;
    // The stages are the leading run of words that name stages; the first word that does not, and
    // everything after it, are inputs, even when a later word names a plug-in. For example,
    // "varimo quelvox a.wav varimo" gives two stages and the inputs "a.wav" and "varimo".
    for (; i < words.size() && namesStage (words[i]); ++i)
        o.stages.add (words[i]);
    if (o.stages.isEmpty())
    {
        juce::StringArray names;
        for (const auto& plugin : plugins())
            names.add (plugin.key());
        // Only the part of the first word before any colon is named, since that is the part that
        // failed to match.
        throw UsageError ("unknown plug-in '" + first.upToFirstOccurrenceOf (":", false, false).toStdString() + "': use "
                          + names.joinIntoString (", ").toStdString() + " or widen:DB");
    }
    for (; i < words.size(); ++i)
        o.inputs.add (words[i]);
}
} // namespace

Options parseCommandLine (int argc, const char* const* argv)
{
    Options o;
    juce::StringArray args;
    // Names are taken as UTF-8 text: a byte that is not would be read together with the bytes after
    // it ("out\xff.wav" would lose its extension), so such a word is refused.
    for (int i = 1; i < argc; ++i)
    {
        // The length limit is int's maximum, so the check runs to the terminating zero of each
        // argument.
        if (! juce::CharPointer_UTF8::isValidString (argv[i], std::numeric_limits<int>::max()))
            throw UsageError ("argument " + std::to_string (i) + " is not UTF-8 text; rename the file, or pass it through a pipe (-)");
        args.add (juce::String::fromUTF8 (argv[i]));
    }

    // --help and --version win wherever they stand (before a "--").
    for (const auto& a : args)
    {
        // The scan stops at "--", so a file called "--help" after it is taken as an input.
        if (a == "--")
            break;
        if (a == "-h" || a == "--help" || a == "-V" || a == "--version")
        {
            o.command = a == "-h" || a == "--help" ? Options::Command::help : Options::Command::version;
            // "--help PLUGIN" (either order, nothing else) lists that plug-in's keys.
            const auto& other = args[args[0] == a ? 1 : 0];
            if (o.command == Options::Command::help && args.size() == 2 && namesStage (other) && ! other.containsChar (':') && other != "widen")
            {
                o.command = Options::Command::keys;
                o.stages.add (other);
            }
            return o;
        }
    }
    // Checked after the help scan, since an empty argument list cannot contain one.
    if (args.isEmpty())
        throw UsageError ("nothing to do: give a plug-in, inputs and -o OUTPUT");

    // Options are all taken before the words are placed, so options may stand anywhere among the
    // stages and inputs.
    placeWords (takeOptions (args, o), o);
    return o;
}
}
