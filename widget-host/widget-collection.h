#pragma once
// The widgets a person placed: kind, size family, intent values and where each
// stands. Kept in one file that is rewritten atomically, so a crash leaves the
// old layout or the new one, never half of each.
#include <QJsonObject>
#include <QPoint>
#include <QString>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pellowmar {

enum class HostFamily { small, large };
std::optional<HostFamily> hostFamilyFromName(const QString& name);
QString hostFamilyName(HostFamily family);
// The raw value the app's inventory reads (small 0, large 2).
int hostFamilyRawValue(HostFamily family);
// The square's side in points.
int hostFamilySide(HostFamily family);

// An id or a coordinate as the widget file and the control requests write it:
// a whole number of at most a billion either way, so that it fits an int with
// room to count on. No value for anything else.
std::optional<int> widgetInteger(const QJsonValue& value);

struct PlacedWidget {
    int id = 0;
    QString kind;
    HostFamily family = HostFamily::small;
    QJsonObject configuration;
    QPoint position;

    // Two widgets have equal configurations when kind, family and intent values
    // agree; identity and position do not count.
    bool sameConfiguration(const PlacedWidget& other) const
    {
        return kind == other.kind && family == other.family && configuration == other.configuration;
    }
    QJsonObject toJson() const;
    // Throws WidgetFileError naming what is wrong.
    static PlacedWidget fromJson(const QJsonObject& json);
};

class WidgetFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WidgetCollection {
public:
    // The most widgets the host keeps. No desktop shows more in earnest; the
    // limit keeps a runaway script from filling the screen and the memory
    // with windows.
    static constexpr int maxWidgets = 64;
    // The largest widget file the host reads, and so the largest it writes: a
    // change that would make the file larger is refused and the file kept, so
    // that no change leaves a file the next start refuses.
    static constexpr std::size_t maxFileBytes = 16 * 1024 * 1024;

    const std::vector<PlacedWidget>& widgets() const { return widgets_; }
    // How many entries of the file lie beyond the first `maxWidgets`. They are
    // not shown, and a save writes them back after the kept widgets byte for
    // byte as they were read, so that no change made here loses them or makes
    // them larger.
    std::size_t heldBackCount() const { return heldBackCount_; }
    const PlacedWidget* find(int id) const;

    // Returns the new widget's id.
    int add(PlacedWidget widget);
    bool remove(int id);
    bool move(int id, QPoint position);
    bool configure(int id, const QJsonObject& configuration);

    // No file is the empty collection; a malformed file, or one larger than
    // `maxFileBytes`, throws WidgetFileError and is left as it is. Every entry
    // is checked, also those beyond the first `maxWidgets`, and new ids follow
    // all of them.
    static WidgetCollection load(const std::filesystem::path& file);
    // Throws WidgetFileError, leaving the file as it was, when the file would
    // be larger than `maxFileBytes`.
    void save(const std::filesystem::path& file) const;

    // The file's text: indented for a person to read, or compact where the
    // indented text would pass `maxFileBytes`.
    QByteArray toBytes() const;
    static WidgetCollection fromBytes(const QByteArray& bytes);

private:
    PlacedWidget* findEditable(int id);
    QByteArray toBytes(bool indented) const;

    std::vector<PlacedWidget> widgets_;
    // The entries beyond the first `maxWidgets`, the file's text from the first
    // of them to the end of the last.
    QByteArray heldBack_;
    std::size_t heldBackCount_ = 0;
    int nextID_ = 1;
};

// $XDG_CONFIG_HOME/pellowmar-widget-host/widgets.json (default ~/.config).
std::filesystem::path widgetCollectionFile();

} // namespace pellowmar
