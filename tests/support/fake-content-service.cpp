/*
 * Serves a content store from a folder over loopback HTTP on a port the kernel picks. An acceptor
 * thread takes connections and starts one thread for each. That thread parses requests, checks the
 * signing headers, and answers the manifest and objects from root/v1. Tests can inject faults
 * matched by path prefix, delay objects, or hold them until several are in flight, and they can
 * read back the paths requested. State shared between threads sits under mutex_ or in atomics. The
 * service stops when destroyed or after idleLimit passes with no activity.
 */
#include "tests/support/fake-content-service.h"

#include "base/date.h"
#include "base/file.h"
#include "base/http-date.h"
#include "base/json.h"
#include "content-store/content-remote.h"
#include "store/sha256-digest.h"
#include "tests/support/http-reason.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace pellowmar::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto pollInterval = 50ms;

// This is the monotonic clock in milliseconds, kept in an atomic so the acceptor can measure
// idleness.
std::int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// 64 hex digits is the length of a SHA-256 hex digest, and either letter case is accepted.
bool isHexDigest(std::string_view text)
{
    return text.size() == 64
        && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// False when the peer is gone or the service stops.
bool sendAll(int socket, std::string_view bytes, const std::atomic<bool>& stopping)
{
    while (!bytes.empty()) {
        if (stopping.load())
            return false;
        // MSG_NOSIGNAL turns a closed peer into an error rather than SIGPIPE, and EINTR or EAGAIN
        // simply retries.
        const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        bytes.remove_prefix(std::size_t(sent));
    }
    return true;
}

void pause(std::chrono::milliseconds duration, const std::atomic<bool>& stopping)
{
    const auto until = std::chrono::steady_clock::now() + duration;
    // It sleeps at most 5 ms at a time so a stop is noticed quickly.
    while (!stopping.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(5ms, until - std::chrono::steady_clock::now()));
}

// Without a length the body ends when the connection closes.
std::string header(int status, std::optional<std::int64_t> length, std::chrono::seconds skew = 0s,
    const std::string& more = {})
{
    // The skew shifts the Date header so tests can present a server clock that is wrong.
    const Date now = Date::now().addingSeconds(double(skew.count()));
    return "HTTP/1.1 " + std::to_string(status) + " " + httpReasonPhrase(status) + "\r\nDate: " + formatHttpDate(now)
        + "\r\nContent-Type: application/octet-stream\r\n"
        + (length ? "Content-Length: " + std::to_string(*length) : std::string("Connection: close")) + "\r\n" + more
        + "\r\n";
}

// `count` bytes of filler, sent a megabyte at a time.
bool sendFiller(int socket, std::int64_t count, const std::atomic<bool>& stopping)
{
    // 2.5 MiB of filler goes out as pieces of 1 MiB, 1 MiB and 0.5 MiB.
    const std::string filler(1 << 20, 'x');
    while (count > 0) {
        const std::size_t piece = std::size_t(std::min<std::int64_t>(count, std::int64_t(filler.size())));
        if (!sendAll(socket, std::string_view(filler).substr(0, piece), stopping))
            return false;
        count -= std::int64_t(piece);
    }
    return true;
}

std::string jsonError(const std::string& code)
{
    return dumpJson(Json {{"error", code}});
}

} // namespace

struct FakeContentService::Request {
    std::string method;
    std::string path; // without the leading "/"
    std::map<std::string, std::string> headers; // names in lower case
};

std::string testContentKey()
{
    return "pellowmar-test-key-0123456789abc";
}

// Each file is stored under its SHA-256 hex digest in v1/objects. Existing objects are not
// rewritten, so versions share identical files. The manifest is written last and replaces any
// earlier one.
ContentManifest publishContentVersion(const fs::path& root, const std::map<std::string, std::string>& files,
    const std::string& version)
{
    ContentManifest manifest;
    manifest.format = 1;
    manifest.version = version;
    for (const auto& [path, bytes] : files) {
        const std::string digest = sha256Hex(bytes);
        manifest.files.push_back({path, digest, std::int64_t(bytes.size())});
        const fs::path object = root / "v1" / "objects" / digest;
        std::error_code error;
        if (!fs::exists(object, error))
            writeFileAtomically(object, bytes);
    }
    writeFileAtomically(root / "v1" / "manifest.json", dumpJson(manifest.toJson()));
    return manifest;
}

ContentManifest publishContentVersion(const fs::path& root, const fs::path& versionFolder, const std::string& version)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(versionFolder)) {
        const fs::path relative = fs::relative(entry.path(), versionFolder);
        // Non-regular entries and names starting with a dot are left out, and paths are keyed with
        // forward slashes.
        if (!entry.is_regular_file() || relative.filename().string().starts_with("."))
            continue;
        files.emplace(relative.generic_string(), readFile(entry.path()));
    }
    return publishContentVersion(root, files, version);
}

FakeContentService::Fault FakeContentService::Fault::of(FaultKind kind, std::string pathPrefix)
{
    Fault fault;
    fault.kind = kind;
    fault.pathPrefix = std::move(pathPrefix);
    return fault;
}

FakeContentService::Fault FakeContentService::Fault::answer(int status, std::string body, std::string pathPrefix)
{
    Fault fault = of(FaultKind::status, std::move(pathPrefix));
    fault.status = status;
    fault.body = std::move(body);
    return fault;
}

FakeContentService::Fault FakeContentService::Fault::refusedAt(std::chrono::seconds skew, std::string body)
{
    Fault fault = of(FaultKind::skewedDate);
    fault.skew = skew;
    fault.body = std::move(body);
    return fault;
}

FakeContentService::Fault FakeContentService::Fault::slow(std::chrono::milliseconds delay, std::string pathPrefix,
    std::size_t pieceBytes)
{
    Fault fault = of(FaultKind::slowBody, std::move(pathPrefix));
    fault.delay = delay;
    // The piece size is at least 1 so the slow send loop always advances.
    fault.pieceBytes = std::max<std::size_t>(pieceBytes, 1);
    return fault;
}

FakeContentService::Fault FakeContentService::Fault::longer(std::int64_t extraBytes, bool announced,
    std::string pathPrefix)
{
    Fault fault = of(FaultKind::longBody, std::move(pathPrefix));
    fault.extraBytes = extraBytes;
    fault.announced = announced;
    return fault;
}

FakeContentService::Fault FakeContentService::Fault::redirectTo(std::string location, std::string pathPrefix)
{
    Fault fault = of(FaultKind::redirect, std::move(pathPrefix));
    fault.location = std::move(location);
    return fault;
}

FakeContentService::Fault FakeContentService::Fault::always() const
{
    Fault fault = *this;
    // A count of -1 never runs out, because takeFault decrements only positive counts.
    fault.times = -1;
    return fault;
}

FakeContentService::Fault FakeContentService::Fault::closing() const
{
    Fault fault = *this;
    fault.closes = true;
    return fault;
}

FakeContentService::FakeContentService(fs::path root)
    : FakeContentService(std::move(root), Options {})
{
}

FakeContentService::FakeContentService(fs::path root, Options options)
    : options_(std::move(options))
    , root_(std::move(root))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        throw std::runtime_error("the fake content service has no socket");
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reads back.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 64) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        throw std::runtime_error(std::string("the fake content service cannot listen: ") + std::strerror(errno));
    }
    port_ = ntohs(address.sin_port);
    // The idle clock starts here, before the acceptor thread first checks it.
    lastActivity_ = steadyMilliseconds();
    acceptor_ = std::thread([this] { acceptLoop(); });
}

FakeContentService::~FakeContentService()
{
    // The acceptor is joined first so no connection thread can be added after the swap. Connection
    // threads see the flag within one 50 ms poll, and they are joined outside the lock.
    stopping_ = true;
    if (acceptor_.joinable())
        acceptor_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    for (std::thread& connection : connections)
        connection.join();
}

std::string FakeContentService::endpoint() const
{
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void FakeContentService::setRoot(fs::path root)
{
    std::lock_guard lock(mutex_);
    root_ = std::move(root);
}

void FakeContentService::inject(Fault fault)
{
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

void FakeContentService::setObjectDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(mutex_);
    objectDelay_ = delay;
}

void FakeContentService::holdObjectsUntilConcurrent(int count)
{
    std::lock_guard lock(mutex_);
    heldUntilConcurrent_ = count;
}

std::vector<std::string> FakeContentService::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

int FakeContentService::requestCount(const std::string& pathPrefix) const
{
    std::lock_guard lock(mutex_);
    return int(std::count_if(requests_.begin(), requests_.end(),
        [&pathPrefix](const std::string& path) { return path.starts_with(pathPrefix); }));
}

std::optional<FakeContentService::Fault> FakeContentService::takeFault(const std::string& path)
{
    std::lock_guard lock(mutex_);
    // The first matching fault in insertion order wins and faults with a count of 0 are skipped,
    // so a fault with a count of 2 answers two requests and is then erased.
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!path.starts_with(it->pathPrefix) || it->times == 0)
            continue;
        Fault fault = *it;
        // It returns straight after erasing, so the invalidated iterator is never used again.
        if (it->times > 0 && --it->times == 0)
            faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

void FakeContentService::acceptLoop()
{
    const auto idleLimit = std::chrono::duration_cast<std::chrono::milliseconds>(options_.idleLimit).count();
    while (!stopping_.load()) {
        // After idleLimit with no accept or request the loop ends and the listener is closed,
        // though open connections go on being served.
        if (steadyMilliseconds() - lastActivity_.load() > idleLimit)
            break;
        pollfd waiting {listener_, POLLIN, 0};
        if (::poll(&waiting, 1, int(pollInterval.count())) <= 0)
            continue;
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        lastActivity_ = steadyMilliseconds();
        std::lock_guard lock(mutex_);
        // One thread serves each connection, kept so the destructor can join it.
        connections_.emplace_back([this, socket] { serve(socket); });
    }
    ::close(listener_);
}

void FakeContentService::serve(int socket)
{
    std::string buffer;
    bool open = true;
    while (open && !stopping_.load()) {
        // A request head ends at the blank line and no body is read. Bytes after it stay in the
        // buffer for the next request on the connection.
        const std::size_t end = buffer.find("\r\n\r\n");
        if (end == std::string::npos) {
            pollfd waiting {socket, POLLIN, 0};
            if (::poll(&waiting, 1, int(pollInterval.count())) <= 0)
                continue;
            char chunk[8192];
            const ssize_t count = ::recv(socket, chunk, sizeof chunk, 0);
            // Zero means the peer closed the connection and a negative count means an error, and
            // either ends the connection.
            if (count <= 0)
                break;
            buffer.append(chunk, std::size_t(count));
            continue;
        }
        Request request;
        std::string head = buffer.substr(0, end);
        buffer.erase(0, end + 4);
        std::size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const std::size_t firstSpace = requestLine.find(' ');
        const std::size_t secondSpace = requestLine.find(' ', firstSpace + 1);
        request.method = requestLine.substr(0, firstSpace);
        std::string target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        // The path keeps any query string, and only one leading slash is dropped.
        request.path = target.starts_with("/") ? target.substr(1) : target;
        while (lineEnd != std::string::npos) {
            const std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        lastActivity_ = steadyMilliseconds();
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request.path);
        }
        // A false answer closes the connection, while true keeps it open for the next request.
        open = answer(socket, request);
        lastActivity_ = steadyMilliseconds();
    }
    ::close(socket);
}

bool FakeContentService::answer(int socket, const Request& request)
{
    // Every reply carries a Content-Length, so the connection can carry another request
    // afterwards.
    const auto reply = [&](int status, const std::string& body, std::chrono::seconds skew = 0s) {
        return sendAll(socket, header(status, body.size(), skew) + body, stopping_);
    };

    // The signature first, as the real service checks it.
    const auto time = request.headers.find("x-pellowmar-time");
    const auto signature = request.headers.find("x-pellowmar-signature");
    // A method other than GET, or a missing time or signature header, gets 403 UNSIGNED and counts
    // as a refused signature.
    if (request.method != "GET" || time == request.headers.end() || signature == request.headers.end()) {
        ++refusedSignatures_;
        return reply(403, jsonError("UNSIGNED"));
    }
    // A missing engine header gets 426 and does not count as a refused signature.
    if (request.headers.find("x-pellowmar-engine") == request.headers.end())
        return reply(426, jsonError("ENGINE"));
    std::int64_t signedAt = 0;
    try {
        signedAt = std::stoll(time->second);
    } catch (const std::exception&) {
        ++refusedSignatures_;
        return reply(403, jsonError("UNSIGNED"));
    }
    // The signature covers the request path and the signing time, under the options' key.
    if (signature->second != contentSignature(options_.key, contentSigningMessage(request.path, signedAt))) {
        ++refusedSignatures_;
        return reply(403, jsonError("BAD_SIGNATURE"));
    }
    // The gap between the signing time and now is compared with clockTolerance's count, read as
    // seconds.
    if (std::abs(Date::now().unixSeconds() - double(signedAt)) > double(options_.clockTolerance.count())) {
        ++refusedSignatures_;
        return reply(403, jsonError("REQUEST_EXPIRED"));
    }

    // Faults are taken only after the checks pass, so a refused request never uses one up.
    const std::optional<Fault> fault = takeFault(request.path);
    if (fault) {
        switch (fault->kind) {
        case FaultKind::dropConnection:
            // The connection closes without any reply.
            return false;
        case FaultKind::status:
            return reply(fault->status, fault->body);
        case FaultKind::skewedDate:
            return reply(403, fault->body, fault->skew);
        case FaultKind::redirect: {
            const std::string location = "Location: " + fault->location + "\r\n";
            // Without closes, the redirect has Content-Length 0 and the connection stays open.
            if (!fault->closes)
                return sendAll(socket, header(302, 0, 0s, location), stopping_);
            // Without a length: the answer ends with the connection.
            sendAll(socket, header(302, std::nullopt, 0s, location), stopping_);
            return false;
        }
        default:
            break;
        }
    }

    fs::path root;
    std::chrono::milliseconds objectDelay;
    int heldUntilConcurrent = 0;
    {
        // The settings are copied under the lock so the files can then be read without holding it.
        std::lock_guard lock(mutex_);
        root = root_;
        objectDelay = objectDelay_;
        heldUntilConcurrent = heldUntilConcurrent_;
    }
    std::optional<std::string> body;
    const bool isObject = request.path.starts_with("v1/objects/");
    // Only the manifest and digest-named objects are served, and anything else gets 404.
    if (request.path == "v1/manifest.json")
        body = readFileIfExists(root / "v1" / "manifest.json");
    else if (isObject && isHexDigest(request.path.substr(11))) {
        // Digests name objects in either case, as on a case-blind store.
        std::string digest = request.path.substr(11);
        std::transform(digest.begin(), digest.end(), digest.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        body = readFileIfExists(root / "v1" / "objects" / digest);
    }
    if (!body)
        return reply(404, jsonError("NOT_FOUND"));

    // Counts object requests in flight and raises maxConcurrent_ to the highest count seen. The
    // destructor takes the count back on every return path.
    struct Counted {
        FakeContentService& service;
        bool counted;
        Counted(FakeContentService& s, bool c)
            : service(s)
            , counted(c)
        {
            if (!counted)
                return;
            const int now = ++service.concurrent_;
            int seen = service.maxConcurrent_.load();
            // On failure compare_exchange_weak reloads seen, and the loop stops once another
            // thread has stored a value at least as high.
            while (now > seen && !service.maxConcurrent_.compare_exchange_weak(seen, now)) { }
        }
        ~Counted()
        {
            if (counted)
                --service.concurrent_;
        }
    } counted(*this, isObject);
    if (isObject) {
        // The request waits until the high-water mark reaches the hold count, the service stops,
        // or 10 seconds pass. With a count of 3, the first two objects wait for a third. Once the
        // mark is reached, later objects are not held.
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (maxConcurrent_.load() < heldUntilConcurrent && !stopping_.load()
            && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(5ms);
        pause(objectDelay, stopping_);
    }

    if (fault) {
        switch (fault->kind) {
        case FaultKind::shortBody:
            // The Content-Length then matches the shortened body, which is one byte short.
            body->pop_back();
            break;
        case FaultKind::wrongBytes:
            if (!body->empty())
                (*body)[0] = char((*body)[0] ^ 0x5A);
            break;
        case FaultKind::truncatedBody: {
            const std::string head = header(200, body->size());
            // The full length is announced but only half is sent before the connection closes, so
            // a 10-byte body sends 5 bytes.
            sendAll(socket, head + body->substr(0, body->size() / 2), stopping_);
            return false;
        }
        case FaultKind::slowBody: {
            if (!sendAll(socket, header(200, body->size()), stopping_))
                return false;
            for (std::size_t at = 0; at < body->size(); at += fault->pieceBytes) {
                // Each piece is preceded by the fault's delay.
                pause(fault->delay, stopping_);
                if (!sendAll(socket, std::string_view(*body).substr(at, fault->pieceBytes), stopping_))
                    return false;
            }
            return true;
        }
        case FaultKind::longBody: {
            // The announced length includes the filler, or with no length the body runs until the
            // close. Either way the connection then closes.
            const std::int64_t length = std::int64_t(body->size()) + fault->extraBytes;
            if (sendAll(socket, header(200, fault->announced ? std::optional(length) : std::nullopt) + *body, stopping_))
                sendFiller(socket, fault->extraBytes, stopping_);
            return false;
        }
        default:
            break;
        }
    }
    // With no fault that changes the body, the object or manifest is sent whole.
    return reply(200, *body);
}

} // namespace pellowmar::test
