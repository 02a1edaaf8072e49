/*
 * Builds a newline-separated message from the start's links and delivers it to the running
 * instance, trying once more when that fails. Each refusal or failure is reported on standard
 * error and turned into an exit status. Both failure paths share failStart, which also shows the
 * alert.
 */
#include "app/second-start.h"

#include "app/app-links.h"
#include "app/single-instance.h"
#include "text/copy.h"

namespace pellowmar {

namespace {

int failStart(const char* cause, UILanguage language, const SecondStartShell& shell)
{
    const std::string informative = Copy::text(cause, language);
    shell.report(informative);
    shell.alert(Copy::text("pellowmar 暂时无法打开", language), informative, Copy::text("退出", language));
    return 1;
}

} // namespace

HandOverMessage handOverMessage(const QStringList& links)
{
    HandOverMessage message;
    // With no links, the message carries the show request alone.
    const QStringList sent = links.isEmpty()
        ? QStringList {QString::fromLatin1(showRequest.data(), qsizetype(showRequest.size()))}
        : links;
    // Room for the empty line that ends the message.
    qsizetype room = SingleInstance::maxMessageBytes - 1;
    for (const QString& link : sent) {
        const QByteArray line = link.toUtf8() + '\n';
        // Links are separated by '\n', so a link holding a line break would arrive as two.
        if (link.contains(u'\n') || link.contains(u'\r') || line.size() > room) {
            message.refused.append(link);
            continue;
        }
        message.bytes += line;
        room -= line.size();
    }
    // The closing empty line is added only when something fits, so if every link is refused the
    // bytes stay empty and nothing is delivered.
    if (!message.bytes.isEmpty())
        message.bytes += '\n';
    return message;
}

int handOverToRunningInstance(
    const SingleInstance& instance, const QStringList& links, UILanguage language, const SecondStartShell& shell)
{
    const HandOverMessage message = handOverMessage(links);
    for (const QString& refused : message.refused) {
        qWarning("second start: a link of %lld bytes cannot be handed over", static_cast<long long>(refused.toUtf8().size()));
        shell.report(Copy::text("链接无效或过长，pellowmar 没有打开它。", language));
    }
    // The second delivery runs only when the first returns false.
    if (!message.bytes.isEmpty() && !instance.deliver(message.bytes, shell.attemptTimeoutMs)
        && !instance.deliver(message.bytes, shell.attemptTimeoutMs))
        return failStart("pellowmar 已在运行，但没有回应。请退出正在运行的 pellowmar，再重新打开。", language, shell);
    // Refused links make the status 1 even when the rest was delivered.
    return message.refused.isEmpty() ? 0 : 1;
}

int refuseWithoutInstanceLock(UILanguage language, const SecondStartShell& shell)
{
    return failStart("pellowmar 无法在运行文件夹中建立锁文件，无法确认它是否已在运行。", language, shell);
}

} // namespace pellowmar
