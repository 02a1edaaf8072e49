/*
 * Keeps a domain's defaults in a QSettings file, converting property-list values to QVariant and
 * back. The file and its lock file must each be absent or a regular file when the domain is opened
 * and whenever settings() runs. Once that check fails, the values read so far are copied into
 * unusable_ and settings_ is dropped; from then on reads, writes and key lists for the domain work
 * on that map alone for the rest of the run. object and keys only look at settings_ as it stands;
 * set, remove and the persistent-domain calls go through settings(), which makes the switch.
 */
#include "platform/qsettings-defaults.h"

#include "base/file.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <cmath>
#include <limits>

namespace pellowmar {

namespace {

QString qtString(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Where QSettings keeps a user domain: "<domain>.conf" in the user's
// configuration folder. Named here rather than left to QSettings, so that the
// file checked is the file it opens.
QString settingsFile(std::string_view domain)
{
    // On Linux this is usually ~/.config, so domain "app" maps to "~/.config/app.conf".
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + qtString(domain) + QStringLiteral(".conf");
}

// QSettings reads the file as soon as it exists and at every write, and locks
// it for writing with the lock file beside it.
bool isUsableSettingsFile(const QString& file)
{
    for (const QString& path : {file, file + QStringLiteral(".lock")}) {
        if (!isAbsentOrRegularFile(path.toStdString())) {
            qWarning("preferences: %s is not a regular file; its settings are not read and changes last until the "
                     "app quits",
                qPrintable(path));
            return false;
        }
    }
    return true;
}

// The domain's settings, or none when its file cannot be used.
std::unique_ptr<QSettings> settingsFor(std::string_view domain)
{
    const QString file = settingsFile(domain);
    if (!isUsableSettingsFile(file))
        return nullptr;
    return std::make_unique<QSettings>(file, QSettings::NativeFormat);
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
                // Dates pass through whole milliseconds, rounded: 1.0004 seconds becomes 1000 ms,
                // so finer parts are lost.
                return QDateTime::fromMSecsSinceEpoch(std::llround(v.unixSeconds() * 1000.0), Qt::UTC);
            } else if constexpr (std::is_same_v<T, Bytes>) {
                return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
            } else if constexpr (std::is_same_v<T, PropertyListArray>) {
                QVariantList list;
                for (const auto& element : v)
                    list.push_back(toVariant(element));
                return list;
            } else {
                // Every remaining kind is walked as key and member pairs and written as a map.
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
        // All these fit an int64 without loss.
        return PropertyListValue(std::int64_t(variant.toLongLong()));
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // An unsigned value above the int64 maximum, such as 2^63, would turn negative through
        // toLongLong, so it is kept as a double instead, which is exact only up to 2^53.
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
        // An element that cannot be converted is dropped, not the whole list, so a list may come
        // back shorter than it was written.
        for (const QVariant& element : variant.toList())
            if (auto converted = fromVariant(element))
                array.push_back(std::move(*converted));
        return PropertyListValue(std::move(array));
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        PropertyListDictionary dictionary;
        // A hash is read through toMap, so its entries come in key order.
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

QSettings* QSettingsDefaults::settings() const
{
    // Checked on every call, so a file swapped for something else during the run stops receiving
    // writes; values that fromVariant cannot convert are left out of the copy.
    if (settings_ && !isUsableSettingsFile(settings_->fileName())) {
        // The file was replaced since: what was read goes on for this run.
        for (const QString& key : settings_->allKeys()) {
            if (auto value = fromVariant(settings_->value(key)))
                unusable_.insert_or_assign(key.toStdString(), std::move(*value));
        }
        settings_.reset();
    }
    return settings_.get();
}

std::optional<PropertyListValue> QSettingsDefaults::object(std::string_view key) const
{
    // After the switch, reads come only from the copy, without looking at the file again.
    if (!settings_) {
        const auto found = unusable_.find(std::string(key));
        return found == unusable_.end() ? std::nullopt : std::optional(found->second);
    }
    // Served from what QSettings has read; it touches no file here.
    const QVariant value = settings_->value(qtString(key));
    // An absent key gives an invalid variant, which reads as no value.
    if (!value.isValid())
        return std::nullopt;
    return fromVariant(value);
}

void QSettingsDefaults::set(std::string_view key, const PropertyListValue& value)
{
    QSettings* settings = this->settings();
    if (!settings) {
        // The value lasts only in memory, until the app quits.
        unusable_.insert_or_assign(std::string(key), value);
        return;
    }
    settings->setValue(qtString(key), toVariant(value));
    // Syncing after each change writes it to the file at once.
    settings->sync();
}

void QSettingsDefaults::remove(std::string_view key)
{
    QSettings* settings = this->settings();
    if (!settings) {
        unusable_.erase(std::string(key));
        return;
    }
    settings->remove(qtString(key));
    settings->sync();
}

std::vector<std::string> QSettingsDefaults::keys() const
{
    std::vector<std::string> result;
    if (!settings_) {
        for (const auto& [key, value] : unusable_)
            result.push_back(key);
        return result;
    }
    QStringList names = settings_->allKeys();
    // Sorted, so the order of keys from the file does not depend on how QSettings lists them.
    names.sort();
    for (const QString& name : names)
        result.push_back(name.toStdString());
    return result;
}

std::optional<PropertyListDictionary> QSettingsDefaults::persistentDomain(std::string_view name) const
{
    // Only the own domain, after the switch, answers from memory; an empty copy counts as no
    // domain, just as a file with no keys does below.
    if (name == domain_ && !settings()) {
        if (unusable_.empty())
            return std::nullopt;
        return unusable_;
    }
    // A separate QSettings is opened on the domain's file and synced, so it reflects the file as
    // it is now.
    const auto settings = settingsFor(name);
    if (!settings)
        return std::nullopt;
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
    if (name == domain_ && !settings()) {
        unusable_.clear();
        return;
    }
    const auto settings = settingsFor(name);
    if (!settings)
        return;
    // Cleared and synced first; the file itself is then removed.
    settings->clear();
    settings->sync();
    // An emptied domain is a domain that no longer exists: no file is left.
    QFile::remove(settings->fileName());
    // settings_ is set here, since settings() returned one above, and syncing it makes this
    // instance reload from storage after the file was removed.
    if (name == domain_)
        settings_->sync();
}

} // namespace pellowmar
