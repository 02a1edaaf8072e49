// scripts/content-service.sh serves a published folder on 127.0.0.1, prints
// its origin, and stops when the process that started it ends.
#include "base/file.h"
#include "tests/support/eventually.h"
#include "tests/support/temp-dir.h"

#include <QProcess>
#include <QTcpSocket>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace pellowmar {
namespace {

// PELLOWMAR_SOURCE_DIR is fixed at compile time, so the script runs from the source tree. It is
// always started through bash rather than run directly.
const QString script = QStringLiteral(PELLOWMAR_SOURCE_DIR "/scripts/content-service.sh");

// The reply of a plain HTTP GET, status line and body.
struct Reply {
    std::string status;
    std::string body;
};

// Sends one HTTP/1.0 GET over a plain socket, then reads until nothing more arrives for five
// seconds. It returns nothing when the connection fails within five seconds or the reply has no
// header end. stopsWhenItsParentEnds relies on that empty result to tell that the service is gone.
std::optional<Reply> get(const QUrl& origin, const std::string& path)
{
    QTcpSocket socket;
    socket.connectToHost(origin.host(), static_cast<quint16>(origin.port()));
    if (!socket.waitForConnected(5000))
        return std::nullopt;
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    socket.write(request.data(), static_cast<qint64>(request.size()));
    QByteArray bytes;
    while (socket.waitForReadyRead(5000))
        bytes += socket.readAll();
    // Takes any bytes that came with the close, after the last wait returned false.
    bytes += socket.readAll();
    const std::string text = bytes.toStdString();
    const std::size_t end = text.find("\r\n\r\n");
    if (end == std::string::npos)
        return std::nullopt;
    // The status is the text up to the first CRLF, and the body starts four bytes past the blank
    // line. So a reply "HTTP/1.0 200 OK\r\n\r\nhi" gives status "HTTP/1.0 200 OK" and body "hi".
    return Reply {text.substr(0, text.find("\r\n")), text.substr(end + 4)};
}

// The origin is the first line the script writes, trimmed. If nothing comes within ten seconds,
// this returns an empty QUrl, whose port() is -1, so the port check fails.
QUrl readOrigin(QProcess& process)
{
    if (!process.waitForReadyRead(10000))
        return {};
    return QUrl(QString::fromUtf8(process.readLine()).trimmed());
}

// A temporary folder laid out as a published version, with a manifest under v1 and a single
// object. A request for any other object, such as /v1/objects/cd, must answer 404.
struct PublishedFolder {
    test::TempDir dir;
    PublishedFolder()
    {
        dir.write("v1/manifest.json", R"({"format":1})");
        dir.write("v1/objects/ab", "object bytes");
    }
};

TEST(ContentServiceScript, servesThePublishedFolderOnLoopback)
{
    PublishedFolder folder;
    QProcess process;
    process.start("bash", {script, QString::fromStdString(folder.dir.path().string())});
    ASSERT_TRUE(process.waitForStarted());
    const QUrl origin = readOrigin(process);
    EXPECT_EQ(origin.scheme(), "http");
    EXPECT_EQ(origin.host(), "127.0.0.1");
    EXPECT_GT(origin.port(), 0);
    const std::optional<Reply> manifest = get(origin, "/v1/manifest.json");
    ASSERT_TRUE(manifest);
    EXPECT_NE(manifest->status.find(" 200 "), std::string::npos) << manifest->status;
    EXPECT_EQ(manifest->body, R"({"format":1})");
    const std::optional<Reply> missing = get(origin, "/v1/objects/cd");
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->status.find(" 404 "), std::string::npos) << missing->status;
    process.terminate();
    EXPECT_TRUE(process.waitForFinished(5000));
}

TEST(ContentServiceScript, stopsWhenItsParentEnds)
{
    PublishedFolder folder;
    // A parent shell that starts the service and waits for it.
    QProcess parent;
    // Under bash -c, "$0" and "$1" receive the script path and the folder. The inner bash runs in
    // the background while the outer one waits, so killing the outer process ends the service's
    // parent but not the service itself.
    parent.start("bash", {"-c", "bash \"$0\" \"$1\" & wait", script, QString::fromStdString(folder.dir.path().string())});
    ASSERT_TRUE(parent.waitForStarted());
    const QUrl origin = readOrigin(parent);
    ASSERT_TRUE(get(origin, "/v1/manifest.json"));
    parent.kill();
    parent.waitForFinished(5000);
    // Polls for up to ten seconds until a request gets no reply, which shows the service shut
    // itself down.
    EXPECT_TRUE(test::eventually([&] { return !get(origin, "/v1/manifest.json"); }, std::chrono::seconds(10)));
}

TEST(ContentServiceScript, refusesAFolderWithoutAManifest)
{
    test::TempDir empty;
    QProcess process;
    process.start("bash", {script, QString::fromStdString(empty.path().string())});
    ASSERT_TRUE(process.waitForFinished(10000));
    // The script must exit with code 2 for a folder that has no manifest, and do so within ten
    // seconds.
    EXPECT_EQ(process.exitCode(), 2);
}

} // namespace
} // namespace pellowmar
