#include "app/widget-diagnostics.h"

#include "app/build-configuration.h"
#include "base/json.h"
#include "detection/widget-inventory.h"
#include "platform/widget-center.h"
#include "platform/widget-host-socket.h"
#include "text/preferred-languages.h"
#include "text/ui-language.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace pellowmar::WidgetDiagnostics {

namespace {

// Two placements of one configuration: same kind, size and intent. The host's
// description names the placement, so it plays no part.
bool sameConfiguration(const WidgetInfo& a, const WidgetInfo& b)
{
    return a.kind == b.kind && a.family == b.family && a.configuration == b.configuration;
}

[[noreturn]] void finish(std::FILE* stream, const QByteArray& bytes, int status)
{
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
    // Ends the process without unwinding the tasks still suspended.
    ::_exit(status);
}

QCoro::Task<> diagnose(QString socket)
{
    QByteArray report;
    try {
        report = co_await makeReport(std::move(socket));
    } catch (const std::exception& error) {
        finish(stderr, QByteArray("Widget inventory diagnosis failed: ") + error.what() + '\n', 1);
    }
    finish(stdout, report + '\n', 0);
}

} // namespace

QCoro::Task<QByteArray> makeReport(QString socket)
{
    // The watchdog bounds the wait, not the client's own limit.
    const auto widgets = (co_await currentWidgetConfigurations(std::move(socket),
                              std::chrono::duration_cast<std::chrono::milliseconds>(watchdogTime) * 2))
                             .widgets;
    Json records = Json::array();
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        records.push_back(record(widgets[i]));
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j)
            seen = sameConfiguration(widgets[i], widgets[j]);
        distinct += seen ? 0 : 1;
    }
    Json object = Json::object();
    object["bundleIdentifier"] = buildconfig::appID;
    object["configurationCount"] = widgets.size();
    object["distinctConfigurationCount"] = distinct;
    object["records"] = std::move(records);
    const std::string text = dumpJson(object, {.pretty = true, .sortedKeys = true});
    co_return QByteArray::fromStdString(text);
}

void run(QString socket)
{
    int argc = 1;
    char name[] = "pellowmar";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    // The mode reads no user defaults, so a failure's cause is told in the
    // system's preferred languages.
    UILanguage::setCurrent(UILanguage::resolve(systemPreferredLanguages()));
    if (socket.isEmpty())
        socket = widgetHostSocketPath();
    // A coarse timer may fire up to 5 % early; the watchdog gives the host its
    // full time.
    QTimer::singleShot(watchdogTime, Qt::PreciseTimer, [] {
        finish(stderr, "Widget inventory diagnosis timed out\n", 2);
    });
    QTimer::singleShot(0, [socket] { QCoro::connect(diagnose(socket), qApp, [] {}); });
    application.exec();
    ::_exit(1);
}

} // namespace pellowmar::WidgetDiagnostics
