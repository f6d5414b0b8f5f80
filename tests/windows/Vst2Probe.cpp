// A small VST2 host for the cross-build checks: the same source built for Linux (against the Linux
// build's .so) and for Windows (against the MinGW build's DLL, run under wine), so that the two
// builds' answers can be compared line for line.
//
//   vst2_probe <plug-in binary>
//   vst2_probe --compare <reference output> <output>
//
// Prints what a host sees (the effect's name, vendor, code, parameter count and names, channels)
// and then the output of four blocks of 512 frames of a fixed stereo signal at 48 kHz, every
// sample as the bits of its float, after the parameters were set to a fixed pattern. --compare
// says whether two such outputs agree: every line that describes the effect the same, every
// sample the same or within 1e-6 (-120 dBFS; the two systems' maths libraries round pow and log
// differently in the last bit).
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined (_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace
{
VstIntPtr VSTCALLBACK host (AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

using Entry = AEffect* (VSTCALLBACK*) (audioMasterCallback);

Entry entryOf (const char* path)
{
#if defined (_WIN32)
    HMODULE module = LoadLibraryA (path);
    return module != nullptr ? reinterpret_cast<Entry> (reinterpret_cast<void*> (GetProcAddress (module, "VSTPluginMain"))) : nullptr;
#else
    void* module = dlopen (path, RTLD_NOW | RTLD_LOCAL);
    return module != nullptr ? reinterpret_cast<Entry> (dlsym (module, "VSTPluginMain")) : nullptr;
#endif
}

std::uint32_t bitsOf (float f)
{
    std::uint32_t u;
    std::memcpy (&u, &f, sizeof u);
    return u;
}
} // namespace

// Two probe outputs, line by line. Returns the process's exit status.
int compare (const char* referencePath, const char* actualPath)
{
    std::FILE* files[] = { std::fopen (referencePath, "r"), std::fopen (actualPath, "r") };
    if (files[0] == nullptr || files[1] == nullptr)
    {
        std::fprintf (stderr, "cannot read both outputs\n");
        return 2;
    }
    char lines[2][512];
    int samples = 0, identical = 0, line = 0;
    double largest = 0.0;
    bool agree = true;
    for (;;)
    {
        const bool more[] = { std::fgets (lines[0], sizeof lines[0], files[0]) != nullptr,
                              std::fgets (lines[1], sizeof lines[1], files[1]) != nullptr };
        ++line;
        if (! more[0] || ! more[1])
        {
            agree = agree && more[0] == more[1];
            break;
        }
        int block[2], frame[2];
        unsigned bits[2][2];
        const bool isSample = std::sscanf (lines[0], "%d %d %x %x", &block[0], &frame[0], &bits[0][0], &bits[0][1]) == 4
                           && std::sscanf (lines[1], "%d %d %x %x", &block[1], &frame[1], &bits[1][0], &bits[1][1]) == 4;
        if (! isSample)
        {
            if (std::strcmp (lines[0], lines[1]) != 0)
            {
                std::printf ("line %d differs:\n  %s  %s", line, lines[0], lines[1]);
                agree = false;
            }
            continue;
        }
        for (int c = 0; c < 2; ++c)
        {
            float values[2];
            std::memcpy (&values[0], &bits[0][c], 4);
            std::memcpy (&values[1], &bits[1][c], 4);
            const double difference = std::fabs ((double) values[0] - (double) values[1]);
            ++samples;
            identical += bits[0][c] == bits[1][c] ? 1 : 0;
            largest = std::max (largest, difference);
            agree = agree && difference <= 1.0e-6 && block[0] == block[1] && frame[0] == frame[1];
        }
    }
    std::printf ("%d of %d samples bit for bit, the largest difference %.3g\n", identical, samples, largest);
    return agree ? 0 : 1;
}

int main (int argc, char** argv)
{
    if (argc == 4 && std::strcmp (argv[1], "--compare") == 0)
        return compare (argv[2], argv[3]);
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: vst2_probe <plug-in binary>\n");
        return 2;
    }
    const auto entry = entryOf (argv[1]);
    if (entry == nullptr)
    {
        std::fprintf (stderr, "%s: no VSTPluginMain\n", argv[1]);
        return 1;
    }
    AEffect* effect = entry (host);
    if (effect == nullptr || effect->magic != kEffectMagic)
    {
        std::fprintf (stderr, "%s: no effect\n", argv[1]);
        return 1;
    }

    const auto call = [effect] (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
    { return effect->dispatcher (effect, opcode, index, value, ptr, opt); };

    char text[256] = {};
    call (effOpen, 0, 0, nullptr, 0.0f);
    call (effGetEffectName, 0, 0, text, 0.0f);
    std::printf ("name %s\n", text);
    std::memset (text, 0, sizeof text);
    call (effGetVendorString, 0, 0, text, 0.0f);
    std::printf ("vendor %s\n", text);
    std::printf ("code %08x version %d params %d in %d out %d flags %x\n", (unsigned) effect->uniqueID, effect->version,
                 effect->numParams, effect->numInputs, effect->numOutputs, (unsigned) effect->flags);
    for (int i = 0; i < effect->numParams; ++i)
    {
        std::memset (text, 0, sizeof text);
        call (effGetParamName, i, 0, text, 0.0f);
        std::printf ("param %d %s default %08x\n", i, text, bitsOf (effect->getParameter (effect, i)));
    }

    call (effSetSampleRate, 0, 0, nullptr, 48000.0f);
    call (effSetBlockSize, 0, 512, nullptr, 0.0f);
    call (effMainsChanged, 0, 1, nullptr, 0.0f);
    for (int i = 0; i < effect->numParams; ++i)
        effect->setParameter (effect, i, (float) ((i * 7 % 10) + 1) / 11.0f);

    // A decaying tone on the left, a different one on the right: level, correlation and side move.
    const int frames = 512;
    std::vector<float> left (frames), right (frames), outLeft (frames), outRight (frames);
    for (int block = 0; block < 4; ++block)
    {
        for (int k = 0; k < frames; ++k)
        {
            const double t = (block * frames + k) / 48000.0;
            left[(size_t) k] = (float) (0.8 * std::exp (-t * 8.0) * std::sin (2.0 * 3.141592653589793 * 440.0 * t));
            right[(size_t) k] = (float) (0.5 * std::sin (2.0 * 3.141592653589793 * 110.0 * t));
        }
        float* in[] = { left.data(), right.data() };
        float* out[] = { outLeft.data(), outRight.data() };
        effect->processReplacing (effect, in, out, frames);
        for (int k = 0; k < frames; ++k)
            std::printf ("%d %d %08x %08x\n", block, k, bitsOf (outLeft[(size_t) k]), bitsOf (outRight[(size_t) k]));
    }

    call (effMainsChanged, 0, 0, nullptr, 0.0f);
    call (effClose, 0, 0, nullptr, 0.0f);
    return 0;
}
