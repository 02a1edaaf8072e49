// Writes the configuration intents' description for the plug-in's metadata
// into the file named by its one argument, only when it changed.
#include "base/file.h"
#include "base/json.h"
#include "widgets/configuration-intents-metadata.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path output = argv[1];
        const std::string text = pellowmar::dumpJson(pellowmar::configurationIntentsMetadata()) + "\n";
        if (pellowmar::readFileIfExists(output) != text)
            pellowmar::writeFileAtomically(output, text);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return 0;
}
