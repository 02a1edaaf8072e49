#pragma once
// The host's answers to its control requests, one JSON object per line:
// configurations, reloadAllTimelines, add, remove, move. Every request is
// checked in full before anything changes; a refused request changes nothing
// and says why.
#include "widget-host/widget-collection.h"

#include <QByteArray>
#include <QJsonObject>

#include <filesystem>
#include <functional>

namespace pellowmar {

class WidgetExtension;

class WidgetHostControl {
public:
    // What the windows must do after a change; called after the file is saved.
    struct Listener {
        std::function<void()> widgetsChanged;
        std::function<void()> reloadAllTimelines;
    };

    WidgetHostControl(const WidgetExtension& extension, WidgetCollection widgets, std::filesystem::path file,
        Listener listener);

    const WidgetCollection& widgets() const { return widgets_; }

    // One request line to its reply object ({"ok": true, ...} or {"ok": false,
    // "error": "..."}).
    QJsonObject answer(const QByteArray& line);

    // A dragged widget's new position, saved at once.
    void moveWidget(int id, QPoint position);

private:
    QJsonObject configurations() const;
    QJsonObject add(const QJsonObject& request);
    QJsonObject remove(const QJsonObject& request);
    QJsonObject move(const QJsonObject& request);
    // Saves `next` and adopts it; a failed save keeps the old state.
    QJsonObject commit(WidgetCollection next, QJsonObject reply);

    const WidgetExtension& extension_;
    WidgetCollection widgets_;
    std::filesystem::path file_;
    Listener listener_;
};

QJsonObject refusal(const QString& message);

} // namespace pellowmar
