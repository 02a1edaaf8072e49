#pragma once
// A content library over a temporary container, talking to a fake content
// service that serves a folder of its own.
#include "base/date.h"
#include "content-store/content-library.h"
#include "tests/support/async-test.h"
#include "tests/support/fake-content-service.h"
#include "tests/support/temp-dir.h"

#include <map>
#include <memory>
#include <string>

namespace pellowmar::test {

class ContentServiceFixture {
public:
    TempDir container;
    TempDir published;
    FakeContentService service {published.path()};
    ContentLibrary library {SharedStore(container.path()), ContentRemote(service.endpoint(), testContentKey())};

    ContentServiceFixture() { coreApplication(); }

    // Publishes a version of the given files (path to bytes) as the service's
    // current one.
    ContentManifest publish(const std::map<std::string, std::string>& files, const std::string& version = "0123abcd")
    {
        return publishContentVersion(published.path(), files, version);
    }

    // A local clock `seconds` ahead of the real one.
    void setClockAhead(double seconds)
    {
        library.setClock([seconds] { return Date::now().unixSeconds() + seconds; });
    }

    QByteArray fetch(const std::string& path, bool retry = true) { return runTask(library.fetch(path, retry)); }
};

} // namespace pellowmar::test
