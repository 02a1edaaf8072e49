#include "widget-host/widget-collection.h"

#include "base/file.h"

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
    if (widget.id < 1)
        throw WidgetFileError("\"id\" must be positive");
    if (!json.value("kind").isString() || json.value("kind").toString().isEmpty())
        throw WidgetFileError("\"kind\" must be a non-empty string");
    widget.kind = json.value("kind").toString();
    const auto family = hostFamilyFromName(json.value("family").toString());
    if (!family)
        throw WidgetFileError("\"family\" must be \"small\" or \"large\"");
    widget.family = *family;
    const QJsonValue configuration = json.value("configuration");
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
    widget.id = nextID_++;
    widgets_.push_back(std::move(widget));
    return widgets_.back().id;
}

bool WidgetCollection::remove(int id)
{
    const auto found = std::find_if(widgets_.begin(), widgets_.end(), [id](const auto& w) { return w.id == id; });
    if (found == widgets_.end())
        return false;
    widgets_.erase(found);
    return true;
}

PlacedWidget* WidgetCollection::findEditable(int id)
{
    return const_cast<PlacedWidget*>(find(id));
}

bool WidgetCollection::move(int id, QPoint position)
{
    PlacedWidget* widget = findEditable(id);
    if (widget)
        widget->position = position;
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
    QJsonArray list;
    for (const PlacedWidget& widget : widgets_)
        list.append(widget.toJson());
    for (const QJsonObject& entry : heldBack_)
        list.append(entry);
    return QJsonDocument(QJsonObject {{"widgets", list}}).toJson(QJsonDocument::Indented);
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
    std::set<int> ids;
    int index = 0;
    for (const QJsonValue& value : document.object().value("widgets").toArray()) {
        try {
            if (!value.isObject())
                throw WidgetFileError("not an object");
            PlacedWidget widget = PlacedWidget::fromJson(value.toObject());
            if (!ids.insert(widget.id).second)
                throw WidgetFileError("\"id\" " + std::to_string(widget.id) + " repeats");
            collection.nextID_ = std::max(collection.nextID_, widget.id + 1);
            if (collection.widgets_.size() < std::size_t(maxWidgets))
                collection.widgets_.push_back(std::move(widget));
            else
                collection.heldBack_.push_back(value.toObject());
        } catch (const WidgetFileError& e) {
            throw WidgetFileError("widget " + std::to_string(index) + ": " + e.what());
        }
        ++index;
    }
    return collection;
}

WidgetCollection WidgetCollection::load(const std::filesystem::path& file)
{
    std::optional<std::string> bytes;
    try {
        bytes = readFileIfExists(file, FollowLinks::yes, 16 * 1024 * 1024);
    } catch (const std::exception& e) {
        throw WidgetFileError(file.string() + ": " + e.what());
    }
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
    createDirectories(file.parent_path());
    writeFileAtomically(file, toBytes().toStdString());
}

std::filesystem::path widgetCollectionFile()
{
    std::filesystem::path config;
    if (const char* value = std::getenv("XDG_CONFIG_HOME"); value && value[0] == '/')
        config = value;
    else if (const char* home = std::getenv("HOME"))
        config = std::filesystem::path(home) / ".config";
    return config / "pellowmar-widget-host" / "widgets.json";
}

} // namespace pellowmar
