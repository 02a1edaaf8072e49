// DesktopSettings: whether the screen can be read to find the widgets (with
// the compact guide while it cannot), and locating the widgets again after
// they moved.
import QtQuick
import Pellowmar.Ui
import Pellowmar.FlowUi

Column {
    id: desktop
    objectName: "desktopSettings"

    required property var appModel

    spacing: 8

    SettingsCard {
        width: parent.width
        SettingRow {
            title: Texts.text("屏幕读取", Environment.language)
            subtitle: Texts.text("用于定位小组件", Environment.language)
            PermissionCheck { appModel: desktop.appModel }
        }
        SettingsRule {}
        SettingRow {
            title: Texts.text("小组件定位", Environment.language)
            subtitle: Texts.text("移动小组件或更换显示器后重新定位。", Environment.language)
            Pill {
                objectName: "relocate"
                title: Texts.text("重新定位", Environment.language)
                enabled: !desktop.appModel.busy
                onActivated: desktop.appModel.relocate()
            }
        }
    }
    PermissionGuide {
        width: parent.width
        visible: !desktop.appModel.permission
        compact: true
    }
}
