#pragma once
// What the widget host and the widget extension plug-in agree on. The host
// includes only this header: it knows widget kinds by their strings, passes a
// widget's intent values through unread, and shows the picture the extension
// draws. Only Qt value types cross the boundary, so the plug-in may be built
// separately from the host as long as this header matches.
#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QtPlugin>

#include <optional>

namespace pellowmar {

struct WidgetKindDescription {
    QString kind;        // never changes once shipped
    QString displayName; // as the widget gallery lists it
    QString description;
    QStringList families; // "small", "large", in the order offered
};

// How the host asks for a widget's content.
struct WidgetContext {
    QString family;
    QSizeF displaySize; // points
    bool isPreview = false; // the widget is shown in a gallery, not placed
};

struct WidgetEntry {
    double date = 0; // seconds since 2001-01-01 00:00:00 UTC; shown once it has come
    int slot = 0;
    std::optional<qint64> scene;
    bool alwaysFullColor = true;
};

struct WidgetTimeline {
    enum class ReloadPolicy { never };
    QList<WidgetEntry> entries;
    ReloadPolicy policy = ReloadPolicy::never;
};

// One drawn entry.
struct RenderedWidget {
    QImage image; // fills the whole widget, no margins, at the device's pixels
    QString link; // opened on a click
    QString accessibilityLabel;
    QString accessibilityHint;
};

class WidgetExtension {
public:
    virtual ~WidgetExtension() = default;

    virtual QList<WidgetKindDescription> kinds() const = 0;
    // The intent values of a configuration with every default filled in, or
    // none when `values` are not a configuration of this kind (or the kind is
    // unknown).
    virtual std::optional<QJsonObject> normalizedConfiguration(const QString& kind, const QJsonObject& values) const = 0;

    // Unknown kinds or configurations give no answer. May be called from any
    // thread.
    virtual std::optional<WidgetEntry> placeholder(const QString& kind, const QJsonObject& configuration, const WidgetContext& context) const = 0;
    virtual std::optional<WidgetEntry> snapshot(const QString& kind, const QJsonObject& configuration, const WidgetContext& context) const = 0;
    virtual std::optional<WidgetTimeline> timeline(const QString& kind, const QJsonObject& configuration, const WidgetContext& context) const = 0;

    // The view of one entry at the widget's display size in points, drawn at
    // `devicePixelRatio` pixels per point: the image is that many times larger
    // and carries the ratio. Drawing decodes the scene picture the entry
    // shows, which may take seconds for a picture within its budget: the host
    // calls this on worker threads, several at once, never on its GUI thread.
    virtual RenderedWidget render(const WidgetEntry& entry, const QSizeF& displaySize, qreal devicePixelRatio) const = 0;

    // What `render` draws the entry from, found without drawing or decoding
    // anything: two entries with the same key render the same view at the
    // same size and ratio. The key changes with what the view shows (another
    // slot or scene, the scene's picture rewritten or replaced, another
    // content version, another language), so the host keeps a rendered view
    // until the key of its widget's entry changes. May be called from any
    // thread.
    virtual QByteArray renderKey(const WidgetEntry& entry) const = 0;

    // The code of the interface language the widgets speak ("de"): the one
    // the user chose in the app, else the session's. The host words its own
    // gallery and menus in it, so that they never mix two languages. Empty
    // when the extension has no say; the host then follows the session.
    virtual QString interfaceLanguage() const { return {}; }
};

} // namespace pellowmar

#define PellowmarWidgetExtension_iid "dev.pellowmar.WidgetExtension/4"
Q_DECLARE_INTERFACE(pellowmar::WidgetExtension, PellowmarWidgetExtension_iid)
