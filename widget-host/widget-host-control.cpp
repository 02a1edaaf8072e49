/*
 * Answers the one-line JSON requests and the host's own edits to the widget layout. Each change is
 * checked first against the extension's kinds, families and configurations and against the
 * screens. It is then made on a copy of the collection and handed to commit, which saves the copy
 * and only then replaces widgets_ and tells the listener. A failed save therefore leaves both the
 * file and the layout in memory as they were. Each reply is an object with "ok" and, when refused,
 * "error".
 */
#include "widget-host/widget-host-control.h"

#include "widget-host/host-texts.h"
#include "widget-host/screen-placement.h"
#include "widget-host/widget-snap.h"
#include "widgets/widget-extension-interface.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace pellowmar {
namespace {

std::optional<QPoint> position(const QJsonValue& value)
{
    // Both coordinates must pass widgetInteger: {"x": 10, "y": -5} gives 10,-5, while {"x": 1.5,
    // "y": 0} or a missing "y" gives none.
    const QJsonObject object = value.toObject();
    const auto x = widgetInteger(object.value("x"));
    const auto y = widgetInteger(object.value("y"));
    if (!value.isObject() || !x || !y)
        return std::nullopt;
    return QPoint(*x, *y);
}

QString debugDescription(const PlacedWidget& widget)
{
    return QStringLiteral("PlacedWidget(id: %1, kind: %2, family: %3, configuration: %4)")
        .arg(widget.id)
        .arg(widget.kind, hostFamilyName(widget.family),
            QString::fromUtf8(QJsonDocument(widget.configuration).toJson(QJsonDocument::Compact)));
}

} // namespace

QJsonObject refusal(const QString& message)
{
    // Every refusal has this shape; commit adds "saveFailure" to it.
    return {{"ok", false}, {"error", message}};
}

WidgetHostControl::WidgetHostControl(const WidgetExtension& extension, WidgetCollection widgets,
    std::filesystem::path file, Listener listener, Screens screens, Scales scales, std::shared_ptr<const FileWriter> writer,
    Shown shown)
    : extension_(extension)
    , widgets_(std::move(widgets))
    , file_(std::move(file))
    , listener_(std::move(listener))
    , screens_(std::move(screens))
    , scales_(std::move(scales))
    , writer_(std::move(writer))
    , shown_(std::move(shown))
{
}

std::size_t WidgetHostControl::notShownCount() const
{
    // Held-back entries count as not shown, and so do kept widgets whose kind the extension does
    // not offer.
    const auto& kept = widgets_.widgets();
    return widgets_.heldBackCount()
        + std::size_t(std::count_if(kept.begin(), kept.end(), [this](const PlacedWidget& widget) { return !offers(widget.kind); }));
}

bool WidgetHostControl::offers(const QString& kind) const
{
    // The kinds are fetched again on every call, so callers that loop over the widgets fetch them
    // once per widget.
    const QList<WidgetKindDescription> kinds = extension_.kinds();
    return std::any_of(kinds.begin(), kinds.end(), [&](const WidgetKindDescription& offered) { return offered.kind == kind; });
}

QStringList WidgetHostControl::unknownKinds() const
{
    QStringList notices;
    for (const PlacedWidget& widget : widgets_.widgets())
        if (!offers(widget.kind))
            notices << QStringLiteral("widget %1 has the kind \"%2\", which the widget extension does not offer, so it is "
                                      "not shown; remove it with: pellowmar-widget-host remove %1")
                           .arg(widget.id)
                           .arg(widget.kind);
    return notices;
}

QList<QRect> WidgetHostControl::screens() const
{
    // With no screens callback, the list is empty: standsOnOneScreen then accepts every place, and
    // nearestPlaceOnScreens keeps it.
    return screens_ ? screens_() : QList<QRect> {};
}

std::optional<QJsonObject> WidgetHostControl::offScreen(HostFamily family, QPoint position) const
{
    const QList<QRect> available = screens();
    const int side = hostFamilySide(family);
    // The square starts at the position and has the family's side. A large widget at 1700,900
    // reaches x 2043 and fails a 1920-wide screen at 0,0.
    if (standsOnOneScreen(QRect(position, QSize(side, side)), available))
        return std::nullopt;
    return refusal(QStringLiteral("a %1 widget (%2 points square) at %3,%4 would stand partly off every screen; the "
                                  "screens are %5")
                       .arg(hostFamilyName(family))
                       .arg(side)
                       .arg(position.x())
                       .arg(position.y())
                       .arg(describeScreens(available)));
}

QStringList WidgetHostControl::bringOnScreen()
{
    const QList<QRect> available = screens();
    // Moves collect in the copy, while the loop reads the unchanged collection.
    WidgetCollection next = widgets_;
    QStringList notices;
    for (const PlacedWidget& widget : widgets_.widgets()) {
        const int side = hostFamilySide(widget.family);
        const QPoint place = nearestPlaceOnScreens(QRect(widget.position, QSize(side, side)), available);
        if (place == widget.position)
            continue;
        next.move(widget.id, place);
        notices << QStringLiteral("widget %1 stood partly off every screen at %2,%3; it now stands at %4,%5")
                       .arg(widget.id)
                       .arg(widget.position.x())
                       .arg(widget.position.y())
                       .arg(place.x())
                       .arg(place.y());
    }
    // When no widget moved, nothing is saved.
    if (notices.isEmpty())
        return notices;
    // A failed save adds its error to the notices; widgets_ then keeps the places it had.
    const QJsonObject saved = commit(std::move(next), {{"ok", true}});
    if (!saved.value("ok").toBool())
        notices << saved.value("error").toString();
    return notices;
}

QJsonObject WidgetHostControl::answer(const QByteArray& line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    // Valid JSON that is not an object, such as an array, is refused like unparseable text.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return refusal(QStringLiteral("the request is not one JSON object"));
    return answer(document.object());
}

QJsonObject WidgetHostControl::answer(const QJsonObject& request)
{
    // A missing or non-string "request" reads as empty and ends in the unknown-request refusal.
    const QString name = request.value("request").toString();
    if (name == QLatin1String("configurations"))
        return configurations();
    if (name == QLatin1String("reloadAllTimelines")) {
        // The answer is ok even when no listener takes the reload.
        if (listener_.reloadAllTimelines)
            listener_.reloadAllTimelines();
        return {{"ok", true}};
    }
    if (name == QLatin1String("add"))
        return add(request);
    if (name == QLatin1String("remove"))
        return remove(request);
    if (name == QLatin1String("move"))
        return move(request);
    if (name == QLatin1String("configure"))
        return configure(request);
    if (name == QLatin1String("gallery"))
        return gallery(request);
    return refusal(QStringLiteral("unknown request \"%1\"").arg(name));
}

QJsonObject WidgetHostControl::gallery(const QJsonObject& request)
{
    std::optional<WidgetGroupShape> shape;
    // A shape is read only when either key is present, and then both must be valid. Three rows of
    // three (nine cells) pass; two rows of five (ten cells) or four of three (twelve) are refused.
    if (request.contains("rows") || request.contains("columns")) {
        const auto rows = widgetInteger(request.value("rows"));
        const auto columns = widgetInteger(request.value("columns"));
        // The app's arrangements: 1 to 4 rows, 1 to 6 columns, at most 9 cells.
        if (!rows || !columns || *rows < 1 || *rows > 4 || *columns < 1 || *columns > 6 || *rows * *columns > 9)
            return refusal(QStringLiteral("gallery takes \"rows\" (1 to 4) and \"columns\" (1 to 6) of at most nine widgets"));
        shape = WidgetGroupShape {*rows, *columns};
    }
    if (listener_.showGallery)
        listener_.showGallery(shape);
    return {{"ok", true}};
}

QJsonObject WidgetHostControl::configurations() const
{
    QJsonArray list;
    for (const PlacedWidget& widget : widgets_.widgets())
        list.append(QJsonObject {{"id", widget.id}, {"kind", widget.kind},
            {"family", hostFamilyRawValue(widget.family)}, {"familyName", hostFamilyName(widget.family)},
            {"configuration", widget.configuration}, {"debugDescription", debugDescription(widget)},
            {"position", QJsonObject {{"x", widget.position.x()}, {"y", widget.position.y()}}}});
    QJsonObject reply {{"ok", true}, {"widgets", list}};
    // Scales, "shown" and "drawn" appear only when their callbacks were given.
    if (scales_)
        reply.insert("scales", scales_());
    // Said only by a host that knows: an app that finds no "shown" reads the
    // widgets at once, as it did before hosts said it.
    if (shown_) {
        const Showing showing = shown_();
        reply.insert("shown", showing.shown);
        reply.insert("drawn", showing.drawn);
    }
    // Tells this host from the next one that takes its place.
    reply.insert("process", QCoreApplication::applicationPid());
    return reply;
}

QString WidgetHostControl::tooManyWidgetsText()
{
    return hostText("桌面上最多可以放 64 个小组件。请先移除一些，再添加新的。");
}

QJsonObject WidgetHostControl::add(const QJsonObject& request)
{
    // Only kept widgets count. Entries are held back only once the kept list is full, so while any
    // remain, adds are refused until a widget is removed.
    if (widgets_.widgets().size() >= std::size_t(WidgetCollection::maxWidgets))
        return refusal(tooManyWidgetsText());
    PlacedWidget widget;
    widget.kind = request.value("kind").toString();
    bool known = false;
    QStringList families;
    QStringList offered;
    // Gathers every offered kind for the refusal text, and the families of the kind asked for.
    for (const WidgetKindDescription& kind : extension_.kinds()) {
        offered << kind.kind;
        if (kind.kind == widget.kind) {
            known = true;
            families = kind.families;
        }
    }
    if (!known)
        return refusal(QStringLiteral("unknown widget kind \"%1\"; the kinds are %2").arg(widget.kind, offered.join(", ")));
    // The family defaults to small when absent. A present non-string value reads as empty and is
    // refused.
    const QString familyName = request.value("family").isUndefined() ? QStringLiteral("small")
                                                                      : request.value("family").toString();
    const auto family = hostFamilyFromName(familyName);
    // Both tests are needed: the name must be one the host knows and one the kind lists.
    if (!family || !families.contains(familyName))
        return refusal(QStringLiteral("the kind %1 offers the families %2, not \"%3\"")
                           .arg(widget.kind, families.join(", "), familyName));
    widget.family = *family;
    const QJsonValue values = request.value("configuration");
    if (!values.isUndefined() && !values.isObject())
        return refusal(QStringLiteral("\"configuration\" must be an object"));
    // The extension's normalized values replace those given; no answer means the configuration is
    // refused.
    const auto configuration = extension_.normalizedConfiguration(widget.kind, values.toObject());
    if (!configuration)
        return refusal(QStringLiteral("the configuration does not fit the kind %1").arg(widget.kind));
    widget.configuration = *configuration;
    // The default place 0,0 is checked against the screens like any given place.
    if (request.value("position").isUndefined())
        widget.position = QPoint(0, 0);
    else if (const auto at = position(request.value("position")))
        widget.position = *at;
    else
        return refusal(QStringLiteral("\"position\" must be {\"x\": integer, \"y\": integer}"));
    if (auto refused = offScreen(widget.family, widget.position))
        return *refused;
    WidgetCollection next = widgets_;
    // The collection assigns the id; the widget's own id of 0 is replaced.
    const int id = next.add(widget);
    // The family and place used, defaults included, so that the command line can
    // say which defaults it got.
    return commit(std::move(next),
        {{"ok", true}, {"id", id}, {"family", hostFamilyName(widget.family)},
            {"position", QJsonObject {{"x", widget.position.x()}, {"y", widget.position.y()}}}});
}

QJsonObject WidgetHostControl::remove(const QJsonObject& request)
{
    const auto id = widgetInteger(request.value("id"));
    if (!id)
        return refusal(QStringLiteral("\"id\" must be an integer"));
    WidgetCollection next = widgets_;
    if (!next.remove(*id))
        return refusal(QStringLiteral("no widget has the id %1").arg(*id));
    return commit(std::move(next), {{"ok", true}});
}

QJsonObject WidgetHostControl::move(const QJsonObject& request)
{
    const auto id = widgetInteger(request.value("id"));
    const auto at = position(request.value("position"));
    if (!id || !at)
        return refusal(QStringLiteral("move needs an integer \"id\" and a \"position\" {\"x\", \"y\"}"));
    const PlacedWidget* widget = widgets_.find(*id);
    if (!widget)
        return refusal(QStringLiteral("no widget has the id %1").arg(*id));
    // This request is refused for an off-screen place and is not snapped, unlike moveWidget.
    if (auto refused = offScreen(widget->family, *at))
        return *refused;
    WidgetCollection next = widgets_;
    next.move(*id, *at);
    return commit(std::move(next), {{"ok", true}});
}

QJsonObject WidgetHostControl::configure(const QJsonObject& request)
{
    const auto id = widgetInteger(request.value("id"));
    const QJsonValue values = request.value("configuration");
    if (!id || !values.isObject())
        return refusal(QStringLiteral("configure needs an integer \"id\" and a \"configuration\" object"));
    const PlacedWidget* widget = widgets_.find(*id);
    if (!widget)
        return refusal(QStringLiteral("no widget has the id %1").arg(*id));
    const auto configuration = extension_.normalizedConfiguration(widget->kind, values.toObject());
    if (!configuration)
        return refusal(QStringLiteral("the configuration does not fit the kind %1").arg(widget->kind));
    WidgetCollection next = widgets_;
    next.configure(*id, *configuration);
    // The reply carries the normalized configuration, which may differ from the one sent.
    return commit(std::move(next), {{"ok", true}, {"configuration", *configuration}});
}

QJsonObject WidgetHostControl::moveWidget(int id, QPoint position)
{
    // Never refused for its place: the square is first pulled onto the screens, then
    // snappedWidgetPlace decides where it goes against the other widgets' squares.
    const PlacedWidget* widget = widgets_.find(id);
    if (!widget)
        return refusal(QStringLiteral("no widget has the id %1").arg(id));
    const int side = hostFamilySide(widget->family);
    SnapRequest snap;
    snap.screens = screens();
    snap.dropped = QRect(nearestPlaceOnScreens(QRect(position, QSize(side, side)), snap.screens), QSize(side, side));
    // Only other widgets of an offered kind are passed, since the others are not shown.
    for (const PlacedWidget& other : widgets_.widgets())
        if (other.id != id && offers(other.kind))
            snap.others << QRect(other.position, QSize(hostFamilySide(other.family), hostFamilySide(other.family)));
    WidgetCollection next = widgets_;
    next.move(id, snappedWidgetPlace(snap));
    return commit(std::move(next), {{"ok", true}});
}

QJsonObject WidgetHostControl::commit(WidgetCollection next, QJsonObject reply)
{
    // saveFailure is "fileTooLarge" or "fileNotWritten", so that a caller can tell a size refusal
    // from a failed write.
    const auto notSaved = [](WidgetSaveFailure failure, const char* what) {
        QJsonObject refused = refusal(QStringLiteral("the widget file could not be saved: %1").arg(QString::fromUtf8(what)));
        refused.insert("saveFailure", failure == WidgetSaveFailure::tooLarge ? "fileTooLarge" : "fileNotWritten");
        return refused;
    };
    try {
        // Uses the injected writer when there is one, otherwise atomicFileWriter.
        next.save(file_, writer_ ? *writer_ : atomicFileWriter());
    } catch (const WidgetSaveError& e) {
        return notSaved(e.failure(), e.what());
    } catch (const std::exception& e) {
        // Any other exception from the save counts as a file not written.
        return notSaved(WidgetSaveFailure::notWritten, e.what());
    }
    // Reached only after the save succeeded, so the file and the layout in memory agree.
    widgets_ = std::move(next);
    if (listener_.widgetsChanged)
        listener_.widgetsChanged();
    return reply;
}

} // namespace pellowmar
