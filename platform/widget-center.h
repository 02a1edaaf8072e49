#pragma once
// The widget host's list of the widgets placed on the desktop, asked over the
// host's control socket: what a widget framework's widget centre answers where
// the system has one.
#include "base/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

// One configured widget as the host lists it.
struct WidgetInfo {
    std::string kind;
    int family = 0; // raw value of the size family
    // The configuration intent's parameter values (null when the host has none).
    Json configuration;
    // The host's description of the widget, for diagnosis only.
    std::string debugDescription;

    bool operator==(const WidgetInfo&) const = default;

    // One entry of the host's "widgets" list.
    static WidgetInfo fromJson(const Json& json);
    Json toJson() const;
};

// What the host answers: its widgets, and how many device pixels make one of
// its points on each screen, by screen name (empty from a host that does not
// say).
struct WidgetConfigurations {
    std::vector<WidgetInfo> widgets;
    std::map<std::string, double> scales;
    // Whether every widget the host shows stands on the desktop with its
    // picture; none from a host that does not say.
    std::optional<bool> shown;
    // Whether every widget shows the picture of its current entry: no reload
    // or drawing is under way. None from a host that does not say.
    std::optional<bool> drawn;
    // The host's process, which tells one host's start from the next; none
    // from a host that does not say.
    std::optional<std::int64_t> process;

    bool operator==(const WidgetConfigurations&) const = default;
};

// A host answers at once; this only bounds a host that hangs.
inline constexpr std::chrono::milliseconds widgetCenterTimeout {5000};

// Sends one request to the host at `socket` and waits for its answer: the
// answer object when it says "ok". The request leaves at once, whatever the
// caller's thread does next. Throws WidgetCenterError when no host listens
// or it goes away before answering, when it does not answer within
// `timeout`, when its answer is no JSON object, and when it refuses the
// request (`refused`).
// Runs on a thread with a Qt event loop.
QCoro::Task<Json> askWidgetHost(Json request, QString socket, std::chrono::milliseconds timeout);

// For tests: called on the asking thread right after each request line was
// written, before anything else runs there; it may hold the thread, as a busy
// app holds it after it sends a request.
void setAfterWidgetHostRequestWritten(std::function<void(const Json& request)> hook);

// The configured widgets in the host's order, with the host's scales. Throws
// WidgetCenterError when no host listens at `socket` or it goes away before
// answering, when it does not answer within `timeout`, or when its answer is
// not a list of widgets (scales that are not positive numbers, and a "shown"
// that is not a boolean, are left out).
// Runs on a thread with a Qt event loop.
QCoro::Task<WidgetConfigurations> currentWidgetConfigurations();
QCoro::Task<WidgetConfigurations> currentWidgetConfigurations(QString socket, std::chrono::milliseconds timeout);

} // namespace pellowmar
