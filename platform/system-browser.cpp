/*
 * Parses the text with Qt's strict mode and hands it to QDesktopServices only when it is an https
 * page or an http page on a loopback host.
 */
#include "platform/system-browser.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QUrl>

namespace pellowmar {

namespace {

QUrl parsed(const std::string& url)
{
    return QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
}

} // namespace

bool isBrowserPage(const std::string& url)
{
    const QUrl page = parsed(url);
    if (!page.isValid() || page.isRelative() || page.host().isEmpty())
        return false;
    if (page.scheme() == QLatin1String("https"))
        return true;
    if (page.scheme() != QLatin1String("http"))
        return false;
    const QHostAddress address(page.host());
    return page.host() == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

bool openInSystemBrowser(const std::string& url)
{
    if (!isBrowserPage(url))
        return false;
    return QDesktopServices::openUrl(parsed(url));
}

} // namespace pellowmar
