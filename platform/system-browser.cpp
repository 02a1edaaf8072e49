#include "platform/system-browser.h"

#include <QDesktopServices>
#include <QUrl>

namespace pellowmar {

bool openInSystemBrowser(const std::string& url)
{
    // The pages opened here carry a sign-in: never hand anything but an
    // https page to whatever the desktop would start for it.
    const QUrl page = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
    if (!page.isValid() || page.scheme() != QLatin1String("https") || page.host().isEmpty())
        return false;
    return QDesktopServices::openUrl(page);
}

} // namespace pellowmar
