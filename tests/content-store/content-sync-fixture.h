#pragma once
// A sync test's view of the store: the library's sync with a recorded
// progress, the version folders and what they hold, and the staging folders
// left behind.
#include "base/file.h"
#include "base/json.h"
#include "content/content-catalog-loading.h"
#include "tests/content-store/content-service-fixture.h"
#include "tests/support/hang-bound.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

class ContentSyncTest : public test::ContentServiceFixture {
public:
    std::vector<double> reports;
    // Called with each report after it is recorded.
    std::function<void(double)> onReport;
    ContentLibrary::PerformerCheck validate;
    CancellationSource cancellation;

    // `limit` only ends a sync that hangs.
    std::optional<std::string> sync(
        std::optional<std::string> preferred = "alpha", std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        const auto report = [this](double fraction) {
            reports.push_back(fraction);
            if (onReport)
                onReport(fraction);
        };
        return test::runTask(
            library.sync(std::move(preferred), false, validate, report, cancellation.token()), limit);
    }

    // How long this machine takes now for a sync of what the service
    // publishes: the same work as the test's own sync, without the faults
    // the test arranged, by a library of its own over a copy of the store,
    // from a service over the same folder that injects none. It may fail
    // like the test's sync where what is published or stored is at fault.
    std::chrono::steady_clock::duration plainSyncTime() const
    {
        test::TempDir copy;
        std::filesystem::copy(container.path(), copy / "c", std::filesystem::copy_options::recursive);
        test::FakeContentService faultless {published.path()};
        ContentLibrary plain {
            SharedStore(copy / "c"), ContentRemote(faultless.endpoint(), test::testContentKey())};
        return test::timeOf([&plain] {
            try {
                // Nothing to measure it by: the test program's time-out ends
                // it if it hangs.
                test::runTask(plain.sync(std::string("alpha"), false, {}, {}), std::chrono::hours(1));
            } catch (const std::exception&) {
            }
        });
    }

    // Cancels the sync once the service has been asked for `path`, while
    // the test's sync runs.
    void cancelOnceRequested(std::string path)
    {
        QObject::connect(&watch_, &QTimer::timeout, [this, path] {
            if (service.requestCount(path) > 0)
                cancellation.cancel();
        });
        watch_.start(5);
    }

    std::filesystem::path folder(const std::string& version) const { return library.storeFolder() / version; }
    bool has(const std::string& version, const std::string& path) const
    {
        return std::filesystem::exists(folder(version) / path);
    }

    std::size_t stagingEntries() const
    {
        std::error_code error;
        if (!std::filesystem::exists(library.stagingParent(), error))
            return 0;
        return std::size_t(std::distance(
            std::filesystem::directory_iterator(library.stagingParent()), std::filesystem::directory_iterator()));
    }

    // Every file of a folder with its bytes.
    std::map<std::string, std::string> snapshot(const std::filesystem::path& root) const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.is_regular_file())
                files.emplace(std::filesystem::relative(entry.path(), root).generic_string(), readFile(entry.path()));
        }
        return files;
    }

    Performer performer(const std::string& version, const std::string& id) const
    {
        for (const Performer& candidate : playablePerformers(folder(version))) {
            if (candidate.id == id)
                return candidate;
        }
        ADD_FAILURE() << id << " is not playable in " << version;
        return {};
    }

    ContentManifest installedManifest(const std::string& version) const
    {
        return ContentManifest::fromJson(parseJson(readFile(folder(version) / ".manifest.json")));
    }

    std::string digestOf(const ContentManifest& manifest, const std::string& path) const
    {
        for (const auto& file : manifest.files) {
            if (file.path == path)
                return file.sha256;
        }
        ADD_FAILURE() << path << " is not listed";
        return {};
    }

private:
    QTimer watch_;
};

} // namespace pellowmar
