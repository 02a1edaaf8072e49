#include "widget-host/freed-memory-soon.h"

#include "platform/freed-memory.h"

#include <QTimer>

namespace pellowmar {

void returnFreedMemorySoon()
{
    // The host's windows draw on its main thread only.
    static bool pending = false;
    if (pending)
        return;
    pending = true;
    QTimer::singleShot(0, [] {
        pending = false;
        returnFreedMemory();
    });
}

} // namespace pellowmar
