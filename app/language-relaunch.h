#pragma once
// Applying an interface-language change: a new instance of the app is started
// in the chosen language and waits for this one to end, and this one quits.
#include "text/ui-language.h"

#include <QStringList>
#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>

namespace pellowmar {

class Defaults;

// "--relaunch-after-process <process> --ui-language <code>".
QStringList relaunchArguments(std::int64_t process, UILanguage language);

// The language the stored preference resolves to ("system": the system's
// preferred languages).
UILanguage preferredInterfaceLanguage(const Defaults& defaults);

// Starts the new instance of `program` in the stored preference's language.
// Throws LocalizedError when it cannot be started; the caller then quits
// through the app's normal path.
void startRelaunchedInstance(const QString& program, const Defaults& defaults);

// The update framework's session blocks a relaunch until it ends, but only so
// long: a session that never ends must not leave the app restarting forever.
inline constexpr std::chrono::seconds updateSessionWaitLimit {60};
inline constexpr std::chrono::milliseconds updateSessionPollInterval {100};

// Polls `blocked` every 100 ms through `sleep` while it holds, for at most
// 60 s, then returns either way. A cancelled sleep's error passes through.
QCoro::Task<> waitWhileUpdateSessionBlocks(std::function<bool()> blocked,
    std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep);

} // namespace pellowmar
