/*
 * Filters every event the application object receives, emits changed() on each locale change, and
 * lets the event through.
 */
#include "platform/locale-change-watch.h"

#include <QCoreApplication>
#include <QEvent>

namespace pellowmar {

LocaleChangeWatch::LocaleChangeWatch(QObject* parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

LocaleChangeWatch::~LocaleChangeWatch()
{
    // If the application object is already gone, the removal is skipped.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool LocaleChangeWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange)
        emit changed();
    return false;
}

} // namespace pellowmar
