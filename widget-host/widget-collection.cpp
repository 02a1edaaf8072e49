/*
 * Reads and writes the widget file, a JSON object whose "widgets" list holds one object per placed
 * widget. fromBytes checks every entry and refuses repeated ids. It keeps the first maxWidgets
 * entries as PlacedWidget values and the rest only as their raw text, which toBytes splices back
 * after the kept entries' JSON. Edits change only the in-memory vector. save writes the whole text
 * at once, and both load and save report failures as WidgetFileError prefixed with the file's
 * path.
 */
#include "widget-host/widget-collection.h"

#include "base/file.h"
#include "widget-host/json-member-elements.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace pellowmar {

std::optional<HostFamily> hostFamilyFromName(const QString& name)
{
    if (name == QLatin1String("small"))
        return HostFamily::small;
    if (name == QLatin1String("large"))
        return HostFamily::large;
    return std::nullopt;
}

QString hostFamilyName(HostFamily family)
{
    return family == HostFamily::small ? QStringLiteral("small") : QStringLiteral("large");
}

int hostFamilyRawValue(HostFamily family)
{
    return family == HostFamily::small ? 0 : 2;
}

int hostFamilySide(HostFamily family)
{
    return family == HostFamily::small ? 164 : 344;
}

QJsonObject PlacedWidget::toJson() const
{
    return {{"id", id}, {"kind", kind}, {"family", hostFamilyName(family)}, {"configuration", configuration},
        {"x", position.x()}, {"y", position.y()}};
}

std::optional<int> widgetInteger(const QJsonValue& value)
{
    // Every JSON number is a double here, so 3 passes, while 3.5 fails the trunc test and 2e9
    // fails the bound. A string such as "3", a Boolean or an absent value gives none.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || std::abs(number) > 1e9)
        return std::nullopt;
    return static_cast<int>(number);
}

namespace {

int integerMember(const QJsonObject& json, const char* key)
{
    // An absent key reads as undefined, not a double, so a missing member throws just as a wrong
    // one does.
    const auto number = widgetInteger(json.value(QLatin1String(key)));
    if (!number)
        throw WidgetFileError(std::string("\"") + key + "\" must be an integer of at most a billion either way");
    return *number;
}

} // namespace

PlacedWidget PlacedWidget::fromJson(const QJsonObject& json)
{
    PlacedWidget widget;
    widget.id = integerMember(json, "id");
    // Ids start at 1, as nextID_ does, so 0 and below are never valid.
    if (widget.id < 1)
        throw WidgetFileError("\"id\" must be positive");
    if (!json.value("kind").isString() || json.value("kind").toString().isEmpty())
        throw WidgetFileError("\"kind\" must be a non-empty string");
    widget.kind = json.value("kind").toString();
    // An absent or non-string "family" reads as an empty string, which matches neither name and so
    // throws.
    const auto family = hostFamilyFromName(json.value("family").toString());
    if (!family)
        throw WidgetFileError("\"family\" must be \"small\" or \"large\"");
    widget.family = *family;
    const QJsonValue configuration = json.value("configuration");
    // An absent configuration becomes an empty object through toObject; any other non-object value
    // is refused.
    if (!configuration.isUndefined() && !configuration.isObject())
        throw WidgetFileError("\"configuration\" must be an object");
    widget.configuration = configuration.toObject();
    widget.position = QPoint(integerMember(json, "x"), integerMember(json, "y"));
    return widget;
}

const PlacedWidget* WidgetCollection::find(int id) const
{
    for (const PlacedWidget& widget : widgets_)
        if (widget.id == id)
            return &widget;
    return nullptr;
}

int WidgetCollection::add(PlacedWidget widget)
{
    // The caller's id is replaced. nextID_ lies past every id the file held, held-back entries
    // included, so a new id never repeats one that is written back.
    widget.id = nextID_++;
    widgets_.push_back(std::move(widget));
    return widgets_.back().id;
}

bool WidgetCollection::remove(int id)
{
    // Erasing shifts the later widgets, so a pointer from find taken before a remove or an add may
    // no longer point at the same widget.
    const auto found = std::find_if(widgets_.begin(), widgets_.end(), [id](const auto& w) { return w.id == id; });
    if (found == widgets_.end())
        return false;
    widgets_.erase(found);
    return true;
}

PlacedWidget* WidgetCollection::findEditable(int id)
{
    // The vector belongs to this non-const collection; the cast only undoes the constness of
    // find's return type.
    return const_cast<PlacedWidget*>(find(id));
}

bool WidgetCollection::move(int id, QPoint position)
{
    PlacedWidget* widget = findEditable(id);
    if (widget)
        widget->position = position;
    // The pointer converts to false when no widget has the id, and then nothing changes.
    return widget;
}

bool WidgetCollection::configure(int id, const QJsonObject& configuration)
{
    PlacedWidget* widget = findEditable(id);
    if (widget)
        widget->configuration = configuration;
    return widget;
}

QByteArray WidgetCollection::toBytes() const
{
    // Compact text drops the indentation, which may bring a file that is too large when indented
    // under the limit. save still checks the result.
    QByteArray bytes = toBytes(true);
    if (std::size_t(bytes.size()) > maxFileBytes)
        bytes = toBytes(false);
    return bytes;
}

QByteArray WidgetCollection::toBytes(bool indented) const
{
    QJsonArray list;
    for (const PlacedWidget& widget : widgets_)
        list.append(widget.toJson());
    const QByteArray shown = QJsonDocument(QJsonObject {{"widgets", list}})
                                 .toJson(indented ? QJsonDocument::Indented : QJsonDocument::Compact);
    // With no held-back entries, Qt's text is the whole file.
    if (heldBackCount_ == 0)
        return shown;
    // The list is the document's last value, so its closing bracket is the
    // last one; the held-back entries go after the kept ones.
    qsizetype at = shown.lastIndexOf(']');
    // Steps back over the indentation before ']', so that the held-back text follows the last kept
    // entry directly. In the indented form "}\n    ]\n}", it stops just after the entry's '}'.
    while (at > 0 && QByteArrayView(" \n").contains(shown[at - 1]))
        --at;
    // A comma goes in only when kept entries come before. The indented forms start the held-back
    // text on a new line at the entries' depth of eight spaces; the later held-back entries keep
    // the spacing they had in the file.
    const QByteArrayView separator = list.isEmpty() ? (indented ? "\n        " : "") : (indented ? ",\n        " : ",");
    QByteArray bytes;
    bytes.reserve(shown.size() + separator.size() + heldBack_.size());
    // first(at) runs up to the end of the last kept entry; sliced(at) carries the whitespace, ']'
    // and the object's closing brace.
    bytes.append(shown.first(at)).append(separator).append(heldBack_).append(shown.sliced(at));
    return bytes;
}

WidgetCollection WidgetCollection::fromBytes(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw WidgetFileError("not JSON: " + error.errorString().toStdString());
    if (!document.isObject() || !document.object().value("widgets").isArray())
        throw WidgetFileError("expected an object with a \"widgets\" list");
    WidgetCollection collection;
    // Ids are collected across the whole list, so a repeat is refused even among entries beyond
    // the limit.
    std::set<int> ids;
    int index = 0;
    const QJsonArray entries = document.object().value("widgets").toArray();
    for (const QJsonValue& value : entries) {
        try {
            if (!value.isObject())
                throw WidgetFileError("not an object");
            PlacedWidget widget = PlacedWidget::fromJson(value.toObject());
            if (!ids.insert(widget.id).second)
                throw WidgetFileError("\"id\" " + std::to_string(widget.id) + " repeats");
            // A 65th entry with id 900 is held back, yet the next add still gets 901.
            collection.nextID_ = std::max(collection.nextID_, widget.id + 1);
            if (collection.widgets_.size() < std::size_t(maxWidgets))
                collection.widgets_.push_back(std::move(widget));
            else
                ++collection.heldBackCount_;
        } catch (const WidgetFileError& e) {
            // Each error names the entry's position, counted from 0, for example "widget 2: "id"
            // must be positive".
            throw WidgetFileError("widget " + std::to_string(index) + ": " + e.what());
        }
        ++index;
    }
    if (collection.heldBackCount_ == 0)
        return collection;
    // The byte spans of the list's elements in the original text; they are used only when their
    // count matches the entries Qt read.
    const auto spans = memberArrayElements(bytes, u"widgets");
    if (spans && spans->size() == std::size_t(entries.size())) {
        // With maxWidgets 64, index 64 is the 65th entry. The slice runs from its first byte to
        // the end of the last entry, so it takes the commas and whitespace between them but
        // nothing before the first.
        const JsonSpan first = (*spans)[maxWidgets];
        collection.heldBack_ = bytes.sliced(first.begin, spans->back().end - first.begin);
    } else {
        // The two readers agree on every text Qt reads, which the widget file's
        // fuzzer holds them to; should they ever not, the entries are written
        // as Qt read them, compact.
        for (qsizetype n = maxWidgets; n < entries.size(); ++n) {
            // A comma before every entry except the first one written, matching the separator
            // toBytes puts before the whole block.
            if (n > maxWidgets)
                collection.heldBack_ += ',';
            collection.heldBack_ += QJsonDocument(entries.at(n).toObject()).toJson(QJsonDocument::Compact);
        }
    }
    return collection;
}

WidgetCollection WidgetCollection::load(const std::filesystem::path& file)
{
    std::optional<std::string> bytes;
    try {
        // Any exception from the read is rethrown as WidgetFileError, prefixed with the path.
        bytes = readFileIfExists(file, FollowLinks::yes, maxFileBytes);
    } catch (const std::exception& e) {
        throw WidgetFileError(file.string() + ": " + e.what());
    }
    // An absent file gives the empty collection, whose first new id is 1.
    if (!bytes)
        return {};
    try {
        return fromBytes(QByteArray::fromStdString(*bytes));
    } catch (const WidgetFileError& e) {
        throw WidgetFileError(file.string() + ": " + e.what());
    }
}

void WidgetCollection::save(const std::filesystem::path& file) const
{
    const QByteArray bytes = toBytes();
    // The check applies to the text that would be written, compact if it had to be, and comes
    // before any directory is made or byte written.
    if (std::size_t(bytes.size()) > maxFileBytes)
        throw WidgetFileError(file.string() + ": the widgets would take " + std::to_string(bytes.size())
            + " bytes, more than the " + std::to_string(maxFileBytes) + " bytes the host reads; the file is left as it was");
    createDirectories(file.parent_path());
    writeFileAtomically(file, std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

std::filesystem::path widgetCollectionFile()
{
    std::filesystem::path config;
    // XDG_CONFIG_HOME counts only when it is an absolute path; an empty or relative value falls
    // back to $HOME/.config.
    if (const char* value = std::getenv("XDG_CONFIG_HOME"); value && value[0] == '/')
        config = value;
    else if (const char* home = std::getenv("HOME"))
        config = std::filesystem::path(home) / ".config";
    return config / "pellowmar-widget-host" / "widgets.json";
}

} // namespace pellowmar
