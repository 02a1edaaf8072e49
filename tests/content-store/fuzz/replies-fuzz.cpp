// Syncs an empty store from a content service whose every answer comes from one
// input (see fuzz-files.h):
//   "manifest.json"      the body of the manifest answer;
//   "files/<path>"       a file of the version, served as the object named by
//                        its digest;
//   "reply <path>"       the next answer to a request of "<path>"
//                        ("v1/manifest.json", "v1/objects/<digest>"), ahead of
//                        the ones above: a first line "<status>[ <Date>]" and
//                        the body after it; a status that is no number drops
//                        the connection. Several replies to one path answer its
//                        requests in turn.
// In the manifest and in reply paths, "{{sha256:<path>}}" and "{{size:<path>}}"
// stand for the digest and size of "files/<path>", so that a file can change
// and still be the object its manifest names. Once the store has a version,
// the sync runs again against the same service, as the next launch does.
// Whatever the answers, a sync either installs a complete version named by the
// live pointer or fails and leaves no staging folder and no pointer behind.
#include "base/file.h"
#include "content-store/content-library.h"
#include "content-store/content-version-name.h"
#include "store/sha256-digest.h"
#include "tests/support/async-test.h"
#include "tests/support/fuzz-files.h"
#include "tests/support/loopback-http-server.h"
#include "tests/support/temp-dir.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>

using namespace pellowmar;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// A run that takes longer has hung; the fuzzer's own time limit reports it
// first.
constexpr std::chrono::seconds taskLimit {60};
constexpr double signingClock = 1.8e9;

using Files = std::map<std::string, std::string_view>;

std::string substituted(std::string_view text, const Files& files)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find("{{", at);
        const std::size_t close = open == std::string_view::npos ? open : text.find("}}", open + 2);
        if (close == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, open - at));
        const std::string_view inner = text.substr(open + 2, close - open - 2);
        const std::size_t colon = inner.find(':');
        const auto file = colon == std::string_view::npos ? files.end() : files.find(std::string(inner.substr(colon + 1)));
        const std::string_view kind = inner.substr(0, colon);
        if (file != files.end() && kind == "sha256")
            out.append(sha256Hex(file->second));
        else if (file != files.end() && kind == "size")
            out.append(std::to_string(file->second.size()));
        else
            out.append(text.substr(open, close + 2 - open));
        at = close + 2;
    }
    return out;
}

test::HttpResponse reply(std::string_view text)
{
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    const std::string_view body = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    const std::size_t space = line.find(' ');
    const std::string_view code = line.substr(0, space);
    int status = 0;
    const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), status);
    if (error != std::errc() || end != code.data() + code.size() || status < 100 || status > 599)
        return test::HttpResponse::dropped();
    test::HttpResponse response = test::HttpResponse::json(status, std::string(body));
    if (space != std::string_view::npos)
        response.headers.emplace("Date", std::string(line.substr(space + 1)));
    return response;
}

struct Service {
    std::optional<std::string> manifest;
    std::map<std::string, std::string> objects; // by digest
    std::map<std::string, std::deque<test::HttpResponse>> replies;

    test::HttpResponse answer(const test::HttpRequest& request)
    {
        const std::string path = request.target.substr(request.target.starts_with('/') ? 1 : 0);
        if (auto queued = replies.find(path); queued != replies.end() && !queued->second.empty()) {
            test::HttpResponse response = std::move(queued->second.front());
            queued->second.pop_front();
            return response;
        }
        if (path == "v1/manifest.json" && manifest)
            return test::HttpResponse::json(200, *manifest);
        constexpr std::string_view objects = "v1/objects/";
        if (path.starts_with(objects)) {
            if (const auto object = this->objects.find(path.substr(objects.size())); object != this->objects.end())
                return test::HttpResponse::json(200, object->second);
        }
        return test::HttpResponse::json(404, "{}");
    }
};

Service serviceOf(const std::vector<test::FuzzFile>& input)
{
    Files files;
    for (const test::FuzzFile& file : input) {
        if (file.name.starts_with("files/"))
            files.insert_or_assign(file.name.substr(6), file.bytes);
    }
    Service service;
    for (const auto& [path, bytes] : files)
        service.objects.emplace(sha256Hex(bytes), std::string(bytes));
    for (const test::FuzzFile& file : input) {
        if (file.name == "manifest.json")
            service.manifest = substituted(file.bytes, files);
        else if (file.name.starts_with("reply "))
            service.replies[substituted(file.name.substr(6), files)].push_back(reply(file.bytes));
    }
    return service;
}

bool hasStaging(const ContentLibrary& library)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(library.stagingParent(), error)) {
        if (entry.path().filename().string().starts_with(ContentLibrary::stagingPrefix))
            return true;
    }
    return false;
}

// One sync; the version it installed, or none when it failed or found the
// live version up to date.
std::optional<std::string> sync(ContentLibrary& library)
{
    const auto current = library.readPointer(ContentLibrary::currentPointerName);
    const auto staged = library.readPointer(ContentLibrary::stagedPointerName);
    std::optional<std::string> installed;
    try {
        installed = test::runTask(library.sync(std::nullopt, false, {}, {}), taskLimit);
    } catch (const std::exception&) {
        require(!hasStaging(library));
        require(library.readPointer(ContentLibrary::currentPointerName) == current);
        require(library.readPointer(ContentLibrary::stagedPointerName) == staged);
        return std::nullopt;
    }
    require(!hasStaging(library));
    if (installed) {
        require(isContentVersionName(*installed));
        // A version other than the live one waits for the next launch.
        const bool next = current && *current != *installed;
        require(library.readPointer(next ? ContentLibrary::stagedPointerName : ContentLibrary::currentPointerName)
            == installed);
        const auto folder = library.installedVersion(*installed);
        require(folder && library.isComplete(*folder));
    }
    return installed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    test::coreApplication();
    Service service = serviceOf(test::splitFuzzFiles(test::fuzzText(data, size)));
    test::LoopbackHttpServer server;
    server.setHandler([&service](const test::HttpRequest& request) { return service.answer(request); });

    const test::TempDir container;
    ContentLibrary library {SharedStore(container.path()), ContentRemote(server.origin() + "/", std::string(32, 'k'))};
    library.setClock([] { return signingClock; });
    if (sync(library))
        (void)sync(library);
    return 0;
}
