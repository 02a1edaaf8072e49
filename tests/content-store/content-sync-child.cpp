// One content sync in a process of its own, for the tests that kill it at
// random instants or give it too little room on disk.
//
//   content-sync-child <container> <endpoint> <preferred performer>
//
// Exits 0 after a successful sync, 1 with the error on standard error.
#include "content-store/content-library.h"
#include "tests/support/async-test.h"
#include "tests/support/fake-content-service.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    using namespace pellowmar;
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <container> <endpoint> <preferred performer>\n", argv[0]);
        return 2;
    }
    test::coreApplication();
    try {
        ContentLibrary library(SharedStore(argv[1]), ContentRemote(argv[2], test::testContentKey()));
        test::runTask(library.sync(std::string(argv[3]), false, {}, {}), std::chrono::minutes(1));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
