// A program that fetches one page over TLS from a loopback server of its own
// and ends right after, as the app and the tests do. With "--library-default"
// it leaves the crypto library's end as the library sets it: under the
// preloaded late thread end (late-crypto-thread-end.cpp) that aborts with a
// double free in most runs, though not reliably enough for a test.
#include "platform/crypto-library-exit.h"
#include "tests/support/loopback-http-server.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--library-default") != 0)
        pellowmar::keepCryptoLibraryUntilProcessEnd();
    QCoreApplication app(argc, argv);
    const pellowmar::test::TestCertificate certificate = pellowmar::test::makeLoopbackCertificate();
    pellowmar::test::LoopbackHttpServer server(certificate);
    server.setHandler([](const pellowmar::test::HttpRequest&) { return pellowmar::test::HttpResponse::json(200, "{}"); });

    QNetworkRequest request(QUrl(QString::fromStdString(server.origin() + "/page")));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(certificate.certificatePem)));
    request.setSslConfiguration(tls);
    bool fetched = false;
    {
        // The manager's own thread did the TLS work; it ends with the manager.
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        fetched = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    }
    return fetched ? 0 : 3;
}
