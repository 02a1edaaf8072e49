/*
 * Starts a detached copy of the program that waits for this process's id and runs in the stored
 * preference's language. RelaunchError, whose text ends with the program's path, is thrown when
 * that start fails.
 */
#include "app/language-relaunch.h"

#include "app/command-line.h"
#include "base/error.h"
#include "model/user-settings.h"
#include "text/copy.h"

#include <QProcess>

#include <unistd.h>

namespace pellowmar {

namespace {

class RelaunchError : public LocalizedError {
public:
    explicit RelaunchError(std::string program)
        : program_(std::move(program))
    {
    }
    std::string description() const override
    {
        return Copy::text("无法启动新的 pellowmar 进程。", UILanguage::current()) + " (" + program_ + ")";
    }

private:
    std::string program_;
};

} // namespace

QStringList relaunchArguments(std::int64_t process, UILanguage language)
{
    return {QLatin1String(arguments::relaunchAfterProcess), QString::number(process),
        QLatin1String(arguments::uiLanguage), QString::fromLatin1(language.rawValue().data(), qsizetype(language.rawValue().size()))};
}

UILanguage preferredInterfaceLanguage(const Defaults& defaults)
{
    return settings::language.read(defaults).resolved();
}

void startRelaunchedInstance(const QString& program, const Defaults& defaults)
{
    if (!QProcess::startDetached(program, relaunchArguments(::getpid(), preferredInterfaceLanguage(defaults))))
        throw RelaunchError(program.toStdString());
}

QCoro::Task<> waitWhileUpdateSessionBlocks(std::function<bool()> blocked,
    std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep)
{
    // 60 s / 100 ms gives 600 polls. The count is fixed ahead, so slow sleeps stretch the wait
    // past 60 s rather than cutting it short.
    const auto polls = updateSessionWaitLimit / updateSessionPollInterval;
    // blocked() is asked before each sleep, so a session that no longer blocks returns without
    // sleeping.
    for (auto poll = 0; poll < polls && blocked(); ++poll)
        co_await sleep(updateSessionPollInterval);
}

} // namespace pellowmar
