// Which texts the app hands to the desktop as web pages. URL handlers stand in
// for the browser, so that what reaches the desktop is seen and nothing starts.
#include "platform/system-browser.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellowmar {
namespace {

// Receives the URLs that the desktop services would hand to a handler, and keeps each one as text
// in pages. It has to be a QObject with a slot, because the handler is registered by object and
// method name.
class OpenedPages : public QObject {
    Q_OBJECT

public:
    std::vector<std::string> pages;

public slots:
    void open(const QUrl& url) { pages.push_back(url.toString().toStdString()); }
};

struct PageCase {
    const char* name;
    const char* url;
    bool opened;
};

void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }

class SystemBrowser : public testing::TestWithParam<PageCase> {
protected:
    // Every scheme the cases use gets a handler, including the ones that must be refused, so any
    // page that is opened shows up in pages.
    static constexpr const char* schemes[] = {"https", "http", "file", "ftp", "mailto", "pellowmar"};

    SystemBrowser()
    {
        // One application object serves all cases in the process. Its argc and argv are static
        // because the application has to be able to reach them for as long as it lives.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "platform-tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
        for (const char* scheme : schemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
    }
    // The body runs before opened is destroyed, so no handler is left pointing at a dead object.
    ~SystemBrowser() override
    {
        for (const char* scheme : schemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    OpenedPages opened;
};

TEST_P(SystemBrowser, OpensOnlyWebPages)
{
    const PageCase& c = GetParam();
    EXPECT_EQ(isBrowserPage(c.url), c.opened);
    EXPECT_EQ(openInSystemBrowser(c.url), c.opened);
    // An accepted page reaches the handler exactly once, and a refused one never does.
    EXPECT_EQ(opened.pages.size(), c.opened ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemBrowser,
    testing::Values(PageCase {"https", "https://pellowmar.example/en/account/?action=privacy", true},
        PageCase {"httpsWithPort", "https://accounts.example:8443/passkeys", true},
        PageCase {"httpOnLoopback", "http://127.0.0.1:8765/en/account/?action=privacy", true},
        PageCase {"httpOnLocalhost", "http://localhost:8765/", true},
        PageCase {"httpOnIPv6Loopback", "http://[::1]:8765/", true},
        PageCase {"httpElsewhere", "http://pellowmar.example/", false},
        PageCase {"relative", "/en/account/?action=privacy", false},
        PageCase {"noHost", "https:///en/account/", false},
        PageCase {"file", "file:///etc/passwd", false},
        PageCase {"otherScheme", "ftp://pellowmar.example/", false},
        PageCase {"mail", "mailto:someone@pellowmar.example", false},
        PageCase {"ownLink", "pellowmar://account/return?transaction=t", false},
        PageCase {"notAUrl", "https://exa mple.com/", false},
        PageCase {"empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellowmar

#include "system-browser-test.moc"
