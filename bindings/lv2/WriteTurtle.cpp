// Writes a plug-in's LV2 TTL files (manifest.ttl, dsp.ttl, ui.ttl) into its bundle, from its
// parameter table and identity. The build runs it after linking the bundle's binary.
//   vk_lv2_turtle <plug-in name> <bundle folder> <binary file name>
#include "PluginList.h"
#include "lv2/Lv2Turtle.h"

#include <cstdio>
#include <fstream>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: vk_lv2_turtle <plug-in name> <bundle folder> <binary file name>\n");
        return 2;
    }

    for (const auto& plugin : render::plugins())
    {
        if (std::string (plugin.name()) != argv[1])
            continue;
        const auto text = lv2_binding::turtleFor (plugin.identity, plugin.description, argv[3]);
        const std::string folder = argv[2];
        for (const auto& [file, content] : { std::pair { "manifest.ttl", &text.manifest }, std::pair { "dsp.ttl", &text.dsp },
                                            std::pair { "ui.ttl", &text.ui } })
        {
            std::ofstream out (folder + "/" + file, std::ios::binary | std::ios::trunc);
            out << *content;
            if (! out)
            {
                std::fprintf (stderr, "vk_lv2_turtle: cannot write %s/%s\n", folder.c_str(), file);
                return 1;
            }
        }
        return 0;
    }
    std::fprintf (stderr, "vk_lv2_turtle: no plug-in named %s\n", argv[1]);
    return 2;
}
