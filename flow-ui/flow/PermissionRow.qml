// PermissionRow: the screen-reading line of the permission card: its name
// over its state, and the check button while reading fails.
import QtQuick
import Pellowmar.Ui
import Pellowmar.FlowUi

Item {
    id: row

    required property var appModel

    implicitHeight: Math.max(info.implicitHeight, button.implicitHeight)

    Column {
        id: info
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - button.width - 8
        spacing: 5
        KitText {
            width: parent.width
            wrapMode: Text.Wrap
            size: 13
            weight: "medium"
            text: Texts.text("屏幕读取 · 必需", Environment.language)
        }
        PermissionState { granted: row.appModel.permission }
    }
    PermissionCheck {
        id: button
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        appModel: row.appModel
        showsState: false
    }
}
