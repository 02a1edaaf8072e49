/*
 * Builds the editor dialog from a widget's intent description: a checkbox for each Boolean
 * parameter and a combo box for each other parameter, each set from the widget's stored
 * configuration and kept in controls_ with its parameter. configuration() reads the controls back
 * over a copy of the original values. accept() hands a changed result to the save callback and
 * keeps the dialog open with the callback's message when it reports a problem.
 */
#include "widget-host/widget-editor.h"

#include "text/ui-language.h"
#include "widget-host/host-texts.h"
#include "widget-host/word-wrapped-text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace pellowmar {

WidgetEditor::WidgetEditor(const PlacedWidget& widget, const QString& widgetName, const IntentDescription* intent, Save save)
    : widgetID_(widget.id)
    , original_(widget.configuration)
    , save_(std::move(save))
{
    setObjectName(QStringLiteral("widgetEditor"));
    setWindowTitle(hostText("编辑小组件"));
    const UILanguage language = UILanguage::current();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(12);
    auto* name = new QLabel(widgetName);
    QFont nameFont = name->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.4);
    nameFont.setBold(true);
    name->setFont(nameFont);
    layout->addWidget(name);
    if (intent && !intent->title.text(language).isEmpty()) {
        auto* title = new QLabel(intent->title.text(language));
        title->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(title);
    }

    auto* form = new QFormLayout;
    form->setSpacing(10);
    // A null intent iterates over an empty list, so no control is made and the label saying there
    // is nothing to edit shows instead.
    for (const IntentParameter& parameter : intent ? intent->parameters : QList<IntentParameter> {}) {
        const QJsonValue value = parameter.valueIn(original_);
        const QString title = parameter.title.text(language);
        if (parameter.type == IntentParameter::Type::boolean) {
            auto* box = new QCheckBox(title);
            box->setObjectName(parameter.name);
            // toBool gives false for an absent or non-Boolean value, so an unset switch starts
            // off.
            box->setChecked(value.toBool());
            form->addRow(box);
            controls_.push_back({parameter, box});
        } else {
            auto* list = new QComboBox;
            list->setObjectName(parameter.name);
            list->setAccessibleName(title);
            // QComboBox selects its first item when that item is added. When no choice equals the
            // stored value, the first choice stays selected; when several do, each match moves the
            // selection, so the last one wins.
            for (const IntentChoice& choice : parameter.choices) {
                list->addItem(choice.title.text(language));
                if (choice.value == value)
                    list->setCurrentIndex(list->count() - 1);
            }
            form->addRow(title, list);
            controls_.push_back({parameter, list});
        }
    }
    if (controls_.empty())
        form->addRow(new QLabel(hostText("这个小组件没有可编辑的选项。")));
    layout->addLayout(form);

    problem_ = new QLabel;
    problem_->setObjectName(QStringLiteral("editorProblem"));
    // The problem label starts empty and hidden; accept shows it only when a save reports a
    // problem.
    setWrappedText(*problem_, {});
    problem_->setVisible(false);
    layout->addWidget(problem_);

    auto* buttons = new QDialogButtonBox;
    QPushButton* done = buttons->addButton(hostText("完成"), QDialogButtonBox::AcceptRole);
    done->setObjectName(QStringLiteral("editorDone"));
    done->setDefault(true);
    buttons->addButton(hostText("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("editorCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // A few settings have no use for more room: the dialog keeps the size it
    // needs, at least a comfortable width, and window managers draw it
    // without a resize handle along its bottom edge.
    layout->addItem(new QSpacerItem(320, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The keyboard starts on the first setting; Return is "Done".
    if (!controls_.empty())
        controls_.front().widget->setFocus(Qt::OtherFocusReason);
}

QJsonObject WidgetEditor::configuration() const
{
    // Starting from original_ keeps every key that no control shows.
    QJsonObject configuration = original_;
    // QList::value returns a default-constructed choice for an index out of range, such as -1 for
    // a combo with no items, so its default value is written.
    for (const Control& control : controls_) {
        if (const auto* box = qobject_cast<const QCheckBox*>(control.widget))
            configuration[control.parameter.name] = box->isChecked();
        else if (const auto* list = qobject_cast<const QComboBox*>(control.widget))
            configuration[control.parameter.name] = control.parameter.choices.value(list->currentIndex()).value;
    }
    return configuration;
}

void WidgetEditor::accept()
{
    // Nothing changed: nothing to save, and the widget keeps its timeline.
    const QJsonObject edited = configuration();
    // With no save_ callback, a changed configuration closes the dialog just as an unchanged one
    // does. A message from save_ keeps the dialog open so the person can try again.
    if (edited != original_ && save_) {
        if (const auto problem = save_(edited)) {
            setWrappedText(*problem_, *problem);
            problem_->setVisible(true);
            return;
        }
    }
    // Reached when nothing changed, when there is no callback, or when the save reported no
    // problem.
    QDialog::accept();
}

} // namespace pellowmar
