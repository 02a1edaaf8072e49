#include "widget-host/freed-memory-soon.h"

#include "platform/freed-memory.h"

#include <QTimer>

namespace pellowmar {

void returnFreedMemorySoon()
{
    // The host's windows draw on its main thread only, so the counts below
    // are read and written there alone.
    // What the workers held goes as they end: returned once they have, after
    // the last request of a burst.
    static int asked = 0;
    const int request = ++asked;
    QTimer::singleShot(hostWorkerIdleLife * 2, [request] {
        if (request == asked)
            returnFreedMemory();
    });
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
