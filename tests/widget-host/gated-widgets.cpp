#include "tests/widget-host/gated-widgets.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <mutex>

namespace pellowmar {

namespace {

void log(const char* line)
{
    static std::mutex lock;
    const std::lock_guard guard(lock);
    QFile file(qEnvironmentVariable("PELLOWMAR_TEST_DRAWING_LOG"));
    if (file.open(QIODevice::Append))
        file.write(QByteArray(line) + '\n');
}

} // namespace

GatedWidgets::GatedWidgets()
    : loader_(QStringLiteral(PELLOWMAR_WIDGETS_PLUGIN))
{
    real_ = qobject_cast<WidgetExtension*>(loader_.instance());
    if (!real_)
        qFatal("the gated widgets found no real extension: %s", qPrintable(loader_.errorString()));
    // Every host program loads its extension once, before it looks for
    // another host: this counts the hosts started.
    log("loaded");
}

RenderedWidget GatedWidgets::render(const WidgetEntry& entry, const QSizeF& displaySize, qreal devicePixelRatio) const
{
    log("began");
    // A test double's wait: the test opens the gate when it has seen enough.
    const QString gate = qEnvironmentVariable("PELLOWMAR_TEST_DRAWING_GATE");
    while (!QFileInfo::exists(gate))
        QThread::msleep(10);
    RenderedWidget drawn = real_->render(entry, displaySize, devicePixelRatio);
    log("ended");
    return drawn;
}

} // namespace pellowmar
