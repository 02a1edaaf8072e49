// demo-content: makes the demo content version of the built-in roster and
// publishes it as the content service serves it.
//
//   demo-content generate <version folder> [--seed N]
//   demo-content publish <version folder> <site folder>
//   demo-content retitle <version folder> <bytes> <performer> [<titles>]
//   demo-content burden <version folder> catalog|catalog-scenes|directory|sheet|scenes|pictures|wide-pictures|jpeg-scenes|catalog-nested|directory-nested|document-nested|sprite-data-tiny|sprite-data-numbers|json-all|sheet-chunks|portraits-chunks|sheet-idats <performer>
//
// "generate" writes a complete content version into an absent or empty folder
// and prints its version name; "publish" lays a generated version out for a
// static web server (scripts/content-service.sh serves it); "retitle" makes a
// generated version the crafted content of a measurement, the titles of the
// performer's performance document (every one, or the first <titles>) <bytes>
// long, and prints its new version name; "burden" makes it content at one of
// the app's limits (demo-burden.h) and prints its new version name.
#include "tools/demo-content/demo-burden.h"
#include "tools/demo-content/demo-publication.h"
#include "tools/demo-content/demo-retitle.h"
#include "tools/demo-content/demo-version.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

namespace {

int usage()
{
    std::cerr << "usage: demo-content generate <version folder> [--seed N]\n"
                 "       demo-content publish <version folder> <site folder>\n"
                 "       demo-content retitle <version folder> <bytes> <performer> [<titles>]\n"
                 "       demo-content burden <version folder> catalog|catalog-scenes|directory|sheet|scenes|pictures|wide-pictures|jpeg-scenes|catalog-nested|directory-nested|document-nested|sprite-data-tiny|sprite-data-numbers|json-all|sheet-chunks|portraits-chunks|sheet-idats <performer>\n";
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
        if (command == "retitle" && (argc == 5 || argc == 6)) {
            char* end = nullptr;
            const unsigned long long bytes = std::strtoull(argv[3], &end, 10);
            if (!end || *end != '\0')
                return usage();
            std::optional<std::size_t> titles;
            if (argc == 6) {
                titles = std::strtoull(argv[5], &end, 10);
                if (!end || *end != '\0')
                    return usage();
            }
            std::cout << retitleDemoContent(argv[2], bytes, argv[4], titles).version << "\n";
            return 0;
        }
        if (command == "burden" && argc == 5) {
            const std::optional<Burden> burden = burdenNamed(argv[3]);
            if (!burden)
                return usage();
            std::cout << burdenDemoContent(argv[2], *burden, argv[4]).version << "\n";
            return 0;
        }
    } catch (const std::exception& error) {
        std::cerr << "demo-content: " << error.what() << "\n";
        return 1;
    }
    return usage();
}
