#pragma once
// A content service for tests: plain HTTP on 127.0.0.1, serving the version
// published in a folder in the service's layout ("v1/manifest.json" and
// "v1/objects/<sha256>"), checking every request's signature with the test
// key, and answering with a fault when a test asks for one. It stops when it
// goes out of scope, and by itself after a while without requests.
#include "content/content-manifest.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pellowmar::test {

// The signing key every test uses (32 bytes, no secret).
std::string testContentKey();

// Lays the files of `versionFolder` (hidden files left out) out in the
// service's layout under `root` as version `version`, and answers the manifest
// it published. Objects already there are kept.
ContentManifest publishContentVersion(const std::filesystem::path& root, const std::filesystem::path& versionFolder,
    const std::string& version);
// The same from a list of files (path to bytes).
ContentManifest publishContentVersion(const std::filesystem::path& root, const std::map<std::string, std::string>& files,
    const std::string& version);

class FakeContentService {
public:
    enum class FaultKind {
        dropConnection, // closes the connection without an answer
        status,         // answers `status` with `body`
        skewedDate,     // answers 403 with a "Date" `skew` away from now
        shortBody,      // serves the object one byte short, with a matching length
        truncatedBody,  // promises the whole object, sends half and closes
        wrongBytes,     // serves the object with its first byte changed
        slowBody,       // sends the body in pieces of `pieceBytes`, `delay` apart
        longBody,       // sends the object and `extraBytes` more, its length announced only when `announced`
        redirect,       // answers 302 with "Location: `location`"; with `closes`, ends it by closing
    };

    struct Fault {
        FaultKind kind = FaultKind::status;
        std::string pathPrefix;   // "v1/objects/" or "v1/manifest.json"; empty for every path
        int times = 1;            // how many requests it answers; negative for all
        int status = 500;
        std::string body;
        std::chrono::seconds skew {0};
        std::chrono::milliseconds delay {0};
        std::size_t pieceBytes = 16 * 1024;
        std::int64_t extraBytes = 0;
        bool announced = false;
        std::string location;
        bool closes = false;

        static Fault of(FaultKind kind, std::string pathPrefix = {});
        static Fault answer(int status, std::string body = {}, std::string pathPrefix = {});
        static Fault refusedAt(std::chrono::seconds skew, std::string body = {});
        static Fault slow(std::chrono::milliseconds delay, std::string pathPrefix = {}, std::size_t pieceBytes = 16 * 1024);
        // The object followed by `extraBytes` bytes made up on the way, so
        // that even gigabytes cost the service no memory.
        static Fault longer(std::int64_t extraBytes, bool announced, std::string pathPrefix = {});
        static Fault redirectTo(std::string location, std::string pathPrefix = {});
        // The same fault for every matching request.
        Fault always() const;
        // The same fault, after which the service closes the connection.
        Fault closing() const;
    };

    struct Options {
        std::string key = testContentKey();
        // How far a signing time may be from the service's clock.
        std::chrono::seconds clockTolerance {120};
        // The service stops by itself after this long without a request.
        std::chrono::seconds idleLimit {120};
    };

    explicit FakeContentService(std::filesystem::path root);
    FakeContentService(std::filesystem::path root, Options options);
    ~FakeContentService();
    FakeContentService(const FakeContentService&) = delete;
    FakeContentService& operator=(const FakeContentService&) = delete;

    // "http://127.0.0.1:<port>/".
    std::string endpoint() const;

    // Serves another folder from now on (a new version published elsewhere).
    void setRoot(std::filesystem::path root);
    void inject(Fault fault);
    // Holds every object answer this long before sending it, so that requests
    // in flight overlap and can be counted.
    void setObjectDelay(std::chrono::milliseconds delay);
    // Holds the object answers, before their delay, until `count` of them
    // have been under way at once (or ten seconds have passed): on a loaded
    // machine a fixed delay alone may end before the last of them arrives.
    void holdObjectsUntilConcurrent(int count);

    // Object requests that were being answered at once, at most, so far.
    int maxConcurrentObjects() const { return maxConcurrent_.load(); }
    // Paths requested so far ("v1/manifest.json"), in order of arrival.
    std::vector<std::string> requests() const;
    int requestCount(const std::string& pathPrefix) const;
    // Requests refused for a bad signature or signing time.
    int refusedSignatures() const { return refusedSignatures_.load(); }

private:
    struct Request;
    void acceptLoop();
    void serve(int socket);
    bool answer(int socket, const Request& request);
    std::optional<Fault> takeFault(const std::string& path);

    Options options_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_ {false};
    std::atomic<int> concurrent_ {0};
    std::atomic<int> maxConcurrent_ {0};
    std::atomic<int> refusedSignatures_ {0};
    std::atomic<std::int64_t> lastActivity_ {0};
    mutable std::mutex mutex_; // guards what follows
    std::filesystem::path root_;
    std::vector<Fault> faults_;
    std::vector<std::string> requests_;
    std::chrono::milliseconds objectDelay_ {0};
    int heldUntilConcurrent_ = 0;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

} // namespace pellowmar::test
