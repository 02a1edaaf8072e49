#pragma once
// A placed widget's editor, built from its kind's configuration intent: a
// switch for each Boolean parameter, a list for each one with choices, titled
// in the host's language. "Done" saves the values (the host then asks the
// widget's timeline again); "Cancel" or Escape leaves the widget as it was.
#include "widget-host/configuration-intents.h"
#include "widget-host/widget-collection.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace pellowmar {

class WidgetEditor : public QDialog {
public:
    // Saves a configuration; answers what went wrong, in the person's words,
    // or none.
    using Save = std::function<std::optional<QString>(const QJsonObject& configuration)>;

    // `intent` may be null: the kind has nothing to edit.
    WidgetEditor(const PlacedWidget& widget, const QString& widgetName, const IntentDescription* intent, Save save);

    // The widget's configuration with every parameter shown set as the
    // controls stand.
    QJsonObject configuration() const;
    int widgetID() const { return widgetID_; }

    void accept() override;

private:
    struct Control {
        IntentParameter parameter;
        QWidget* widget = nullptr; // a QCheckBox or a QComboBox
    };

    int widgetID_ = 0;
    QJsonObject original_;
    Save save_;
    std::vector<Control> controls_;
    QLabel* problem_ = nullptr;
};

} // namespace pellowmar
