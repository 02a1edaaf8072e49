// demo-content: makes the demo content version of the built-in roster and
// publishes it as the content service serves it.
//
//   demo-content generate <version folder> [--seed N]
//   demo-content publish <version folder> <site folder>
//   demo-content retitle <version folder> <bytes> <performer>
//
// "generate" writes a complete content version into an absent or empty folder
// and prints its version name; "publish" lays a generated version out for a
// static web server (scripts/content-service.sh serves it); "retitle" makes a
// generated version the crafted content of a measurement, every title of the
// performer's performance document <bytes> long, and prints its new version
// name.
#include "tools/demo-content/demo-publication.h"
#include "tools/demo-content/demo-retitle.h"
#include "tools/demo-content/demo-version.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

namespace {

int usage()
{
    std::cerr << "usage: demo-content generate <version folder> [--seed N]\n"
                 "       demo-content publish <version folder> <site folder>\n"
                 "       demo-content retitle <version folder> <bytes> <performer>\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace pellowmar::demo;
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    try {
        if (command == "generate" && (argc == 3 || (argc == 5 && std::string(argv[3]) == "--seed"))) {
            std::uint64_t seed = defaultDemoSeed;
            if (argc == 5) {
                char* end = nullptr;
                seed = std::strtoull(argv[4], &end, 10);
                if (!end || *end != '\0')
                    return usage();
            }
            std::cout << generateDemoContent(argv[2], seed).version << "\n";
            return 0;
        }
        if (command == "publish" && argc == 4) {
            publishDemoContent(argv[2], argv[3]);
            return 0;
        }
        if (command == "retitle" && argc == 5) {
            char* end = nullptr;
            const unsigned long long bytes = std::strtoull(argv[3], &end, 10);
            if (!end || *end != '\0')
                return usage();
            std::cout << retitleDemoContent(argv[2], bytes, argv[4]).version << "\n";
            return 0;
        }
    } catch (const std::exception& error) {
        std::cerr << "demo-content: " << error.what() << "\n";
        return 1;
    }
    return usage();
}
