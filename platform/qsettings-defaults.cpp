#include "platform/qsettings-defaults.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QVariant>

#include <cmath>
#include <limits>

namespace pellowmar {

namespace {

QString qtString(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

std::unique_ptr<QSettings> settingsFor(std::string_view domain)
{
    // An empty application name gives one file named after the organisation.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, qtString(domain), QString());
}

QVariant toVariant(const PropertyListValue& value)
{
    return std::visit(
        [](const auto& v) -> QVariant {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return qtString(v);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return QVariant::fromValue(qlonglong(v));
            } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, bool>) {
                return QVariant(v);
            } else if constexpr (std::is_same_v<T, Date>) {
                return QDateTime::fromMSecsSinceEpoch(std::llround(v.unixSeconds() * 1000.0), Qt::UTC);
            } else if constexpr (std::is_same_v<T, Bytes>) {
                return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
            } else if constexpr (std::is_same_v<T, PropertyListArray>) {
                QVariantList list;
                for (const auto& element : v)
                    list.push_back(toVariant(element));
                return list;
            } else {
                QVariantMap map;
                for (const auto& [key, member] : v)
                    map.insert(qtString(key), toVariant(member));
                return map;
            }
        },
        value.storage);
}

// Values of kinds a property list cannot hold (colours, points, ...) are left
// out rather than guessed at.
std::optional<PropertyListValue> fromVariant(const QVariant& variant)
{
    switch (variant.typeId()) {
    case QMetaType::QString:
        return PropertyListValue(variant.toString().toStdString());
    case QMetaType::QByteArray: {
        const QByteArray bytes = variant.toByteArray();
        return PropertyListValue(Bytes(bytes.begin(), bytes.end()));
    }
    case QMetaType::Bool:
        return PropertyListValue(variant.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return PropertyListValue(std::int64_t(variant.toLongLong()));
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        if (variant.toULongLong() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return PropertyListValue(variant.toDouble());
        return PropertyListValue(std::int64_t(variant.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return PropertyListValue(variant.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime time = variant.toDateTime();
        if (!time.isValid())
            return std::nullopt;
        return PropertyListValue(Date::fromUnixSeconds(double(time.toMSecsSinceEpoch()) / 1000.0));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        PropertyListArray array;
        for (const QVariant& element : variant.toList())
            if (auto converted = fromVariant(element))
                array.push_back(std::move(*converted));
        return PropertyListValue(std::move(array));
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        PropertyListDictionary dictionary;
        const QVariantMap map = variant.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            if (auto converted = fromVariant(it.value()))
                dictionary.insert_or_assign(it.key().toStdString(), std::move(*converted));
        return PropertyListValue(std::move(dictionary));
    }
    default:
        return std::nullopt;
    }
}

} // namespace

QSettingsDefaults::QSettingsDefaults(std::string domain)
    : domain_(std::move(domain))
    , settings_(settingsFor(domain_))
{
}

QSettingsDefaults::~QSettingsDefaults() = default;

std::optional<PropertyListValue> QSettingsDefaults::object(std::string_view key) const
{
    const QVariant value = settings_->value(qtString(key));
    if (!value.isValid())
        return std::nullopt;
    return fromVariant(value);
}

void QSettingsDefaults::set(std::string_view key, const PropertyListValue& value)
{
    settings_->setValue(qtString(key), toVariant(value));
    settings_->sync();
}

void QSettingsDefaults::remove(std::string_view key)
{
    settings_->remove(qtString(key));
    settings_->sync();
}

std::vector<std::string> QSettingsDefaults::keys() const
{
    QStringList names = settings_->allKeys();
    names.sort();
    std::vector<std::string> result;
    for (const QString& name : names)
        result.push_back(name.toStdString());
    return result;
}

std::optional<PropertyListDictionary> QSettingsDefaults::persistentDomain(std::string_view name) const
{
    const auto settings = settingsFor(name);
    settings->sync();
    const QStringList names = settings->allKeys();
    if (names.isEmpty())
        return std::nullopt;
    PropertyListDictionary dictionary;
    for (const QString& key : names)
        if (auto value = fromVariant(settings->value(key)))
            dictionary.insert_or_assign(key.toStdString(), std::move(*value));
    return dictionary;
}

void QSettingsDefaults::removePersistentDomain(std::string_view name)
{
    const auto settings = settingsFor(name);
    settings->clear();
    settings->sync();
    // An emptied domain is a domain that no longer exists: no file is left.
    QFile::remove(settings->fileName());
    if (name == domain_)
        settings_->sync();
}

} // namespace pellowmar
