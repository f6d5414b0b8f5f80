// Writes a bundle's LV2 TTL files (manifest.ttl, dsp.ttl, ui.ttl, presets.ttl) from the plug-in its binary
// holds: each bundle's writer is built from the same generated source as its binary (the plug-in's
// identity and parameter table), so the two cannot disagree. The build runs it after linking the
// binary, and stops there when the parameter table breaks a rule users' sessions depend on.
//   <target>_lv2_turtle <bundle folder> <binary file name>
#include "ProjectVersion.h"
#include "lv2/Lv2Instance.h"
#include "lv2/Lv2Turtle.h"
#include "processor/ParameterHistory.h"

#include <cstdio>
#include <fstream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <bundle folder> <binary file name>\n", argv[0]);
        return 2;
    }

    const auto& description = lv2_binding::pluginDescription();
    if (const auto problems = parameter_history::problemsOf (description, project_version::code); ! problems.empty())
    {
        for (const auto& problem : problems)
            std::fprintf (stderr, "%s: %s\n", argv[0], problem.c_str());
        return 1;
    }

    const auto text = lv2_binding::turtleFor (lv2_binding::pluginIdentity(), description, argv[2]);
    const std::string folder = argv[1];
    for (const auto& [file, content] : { std::pair { "manifest.ttl", &text.manifest }, std::pair { "dsp.ttl", &text.dsp },
                                        std::pair { "ui.ttl", &text.ui }, std::pair { "presets.ttl", &text.presets } })
    {
        std::ofstream out (folder + "/" + file, std::ios::binary | std::ios::trunc);
        out << *content;
        if (! out)
        {
            std::fprintf (stderr, "%s: cannot write %s/%s\n", argv[0], folder.c_str(), file);
            return 1;
        }
    }
    return 0;
}
