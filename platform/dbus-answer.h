#pragma once
// A D-Bus call whose answer is taken when it comes: the caller never waits on
// the bus, and the answer is dropped when its receiver is gone by then.
#include <QDBusConnection>
#include <QDBusMessage>

#include <functional>

class QObject;

namespace pellowmar {

// Sends `call` on `bus` and runs `answered` on `receiver`'s thread with the
// reply, or with the error reply where the call failed (no such service,
// refused, timed out).
void callForAnswer(
    const QDBusConnection& bus, const QDBusMessage& call, QObject* receiver, std::function<void(const QDBusMessage&)> answered);

} // namespace pellowmar
