/*
 * Builds and pops up a placed widget's menu with two items, a separator, then a third. Each item's
 * callback is queued to the application object, so it runs only after the menu has closed. An
 * empty callback leaves its item doing nothing.
 */
#include "widget-host/widget-menu.h"

#include "widget-host/host-texts.h"

#include <QCoreApplication>
#include <QMenu>

namespace pellowmar {

QMenu* openWidgetMenu(QPoint at, WidgetMenuActions actions)
{
    auto* menu = new QMenu;
    menu->setObjectName(QStringLiteral("widgetMenu"));
    // Having no parent, the menu frees itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto item = [menu](const char* name, std::string_view source, std::function<void()> action) {
        QAction* added = menu->addAction(hostText(source));
        added->setObjectName(QLatin1String(name));
        // Run once the menu has closed: the action may remove the widget the
        // menu was opened on.
        QObject::connect(added, &QAction::triggered, menu, [action = std::move(action)] {
            if (action)
                QMetaObject::invokeMethod(QCoreApplication::instance(), action, Qt::QueuedConnection);
        });
    };
    item("editWidget", "编辑小组件", std::move(actions.edit));
    item("removeWidget", "移除小组件", std::move(actions.remove));
    menu->addSeparator();
    item("addWidgets", "添加小组件…", std::move(actions.addWidgets));
    menu->popup(at);
    return menu;
}

} // namespace pellowmar
