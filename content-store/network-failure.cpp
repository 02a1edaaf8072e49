/*
 * Turns a Qt network error code into a short user-facing cause and wraps it in an offline content
 * error, logging Qt's own description.
 */
#include "content-store/network-failure.h"

#include <QLoggingCategory>

namespace pellowmar {

namespace {

Q_LOGGING_CATEGORY(networkLog, "pellowmar.content.network")

} // namespace

// Five common codes get a text of their own; every other code, NoError included, gets the generic
// network-error text.
const char* networkFailureCause(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return "连接被拒绝";
    case QNetworkReply::HostNotFoundError:
        return "找不到服务器";
    case QNetworkReply::TimeoutError:
        return "传输超时";
    case QNetworkReply::RemoteHostClosedError:
        return "连接中断";
    case QNetworkReply::SslHandshakeFailedError:
        return "安全连接失败";
    default:
        return "网络出现错误";
    }
}

ContentError networkFailure(QNetworkReply::NetworkError error, const QString& description)
{
    // The description is logged unquoted and never reaches the returned error.
    qCWarning(networkLog).noquote() << "content transfer failed:" << description;
    return ContentError::offlineBecause(networkFailureCause(error));
}

} // namespace pellowmar
