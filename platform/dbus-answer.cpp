/*
 * The watcher is parented to the receiver, so the watcher and its connection go away with the
 * receiver.
 */
#include "platform/dbus-answer.h"

#include <QDBusPendingCallWatcher>

namespace pellowmar {

void callForAnswer(
    const QDBusConnection& bus, const QDBusMessage& call, QObject* receiver, std::function<void(const QDBusMessage&)> answered)
{
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), receiver);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, receiver,
        [answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
            // deleteLater defers deletion to the event loop, so reply() is still readable in this
            // call.
            finished->deleteLater();
            answered(finished->reply());
        });
}

} // namespace pellowmar
