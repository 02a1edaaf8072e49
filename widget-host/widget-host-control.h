#pragma once
// The host's answers to its control requests, one JSON object per line:
// configurations, reloadAllTimelines, add, remove, move, configure (a placed
// widget's new intent values) and gallery (show the widget gallery, for the
// arrangement of "rows" by "columns" widgets when the request names one). Every
// request is checked in full before anything changes; a refused request
// changes nothing and says why.
#include "widget-host/widget-collection.h"
#include "widget-host/widget-spot.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace pellowmar {

class WidgetExtension;

class WidgetHostControl {
public:
    // Why an add beyond `WidgetCollection::maxWidgets` is refused, in the
    // session's language.
    static QString tooManyWidgetsText();

    // What the windows must do after a change; called after the file is saved.
    struct Listener {
        std::function<void()> widgetsChanged;
        std::function<void()> reloadAllTimelines;
        std::function<void(std::optional<WidgetGroupShape>)> showGallery;
    };

    // The geometries of the screens a widget may stand on; none known accepts
    // every place.
    using Screens = std::function<QList<QRect>()>;
    // How many device pixels make a point on each screen, by screen name, as
    // the windows are laid out now: the app turns the windows' pixels into
    // the host's points with these, whatever its own environment says.
    using Scales = std::function<QJsonObject()>;
    // How far the widgets are drawn. `shown`: every widget stands on the
    // desktop with a picture, which the app waits for before it reads the
    // widgets back from the screen. `drawn`: besides, every one shows the
    // picture of its current entry, no reload or drawing under way, which the
    // app waits for before it compares the pictures with the scenes they
    // should show.
    struct Showing {
        bool shown = false;
        bool drawn = false;
    };
    using Shown = std::function<Showing()>;

    // Saves go through `writer`, the real file system's when none is given.
    WidgetHostControl(const WidgetExtension& extension, WidgetCollection widgets, std::filesystem::path file,
        Listener listener, Screens screens = {}, Scales scales = {}, std::shared_ptr<const FileWriter> writer = nullptr,
        Shown shown = {});

    const WidgetCollection& widgets() const { return widgets_; }
    // The widget file the changes are saved to.
    const std::filesystem::path& file() const { return file_; }
    // How many widgets of the file the host does not show: those beyond the
    // first `WidgetCollection::maxWidgets` and those of kinds the extension
    // does not offer. The host keeps them in the file as they are.
    std::size_t notShownCount() const;

    // Whether the extension offers the kind; widgets of other kinds are kept in
    // the file but not shown.
    bool offers(const QString& kind) const;
    // One line for each widget of a kind the extension does not offer.
    QStringList unknownKinds() const;
    // Moves every widget that stands partly off every screen to the nearest
    // place wholly on one, saves, and says what moved.
    QStringList bringOnScreen();

    // One request line to its reply object ({"ok": true, ...} or {"ok": false,
    // "error": "..."}). A change refused because the widget file could not be
    // saved says why in "saveFailure" too: "fileTooLarge" (the file would be
    // larger than the host reads back) or "fileNotWritten" (the disk or the
    // folder refused it).
    QJsonObject answer(const QByteArray& line);
    // The same for a request already read; the host's own windows ask this way.
    QJsonObject answer(const QJsonObject& request);

    // A dragged widget's new position, saved at once; a widget dropped partly
    // off every screen is put back wholly on the nearest one, and one dropped
    // close to a place in line with a widget of its size, a gallery gap away,
    // snaps to that place. Answers as a move request does: a refusal leaves
    // the widget where it was saved.
    QJsonObject moveWidget(int id, QPoint position);

private:
    QJsonObject configurations() const;
    QJsonObject add(const QJsonObject& request);
    QJsonObject remove(const QJsonObject& request);
    QJsonObject move(const QJsonObject& request);
    QJsonObject configure(const QJsonObject& request);
    QJsonObject gallery(const QJsonObject& request);
    // Saves `next` and adopts it; a failed save keeps the old state.
    QJsonObject commit(WidgetCollection next, QJsonObject reply);
    QList<QRect> screens() const;
    // A refusal when a widget of `family` at `position` would stand partly off
    // every screen.
    std::optional<QJsonObject> offScreen(HostFamily family, QPoint position) const;

    const WidgetExtension& extension_;
    WidgetCollection widgets_;
    std::filesystem::path file_;
    Listener listener_;
    Screens screens_;
    Scales scales_;
    std::shared_ptr<const FileWriter> writer_;
    Shown shown_;
};

QJsonObject refusal(const QString& message);

} // namespace pellowmar
