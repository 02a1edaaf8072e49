// PermissionRow: the screen-reading line of the permission card and the
// desktop settings: its name, its state badge and, while it is missing, a
// button that reads the state again (X11 has no privacy pane to open).
import QtQuick
import Pellowmar.Ui
import Pellowmar.FlowUi

Item {
    id: row

    required property var appModel
    property string title: Texts.text("屏幕读取 · 必需", Environment.language)

    implicitHeight: Math.max(info.implicitHeight, check.implicitHeight)

    Column {
        id: info
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - check.width - 8
        spacing: 5
        KitText {
            width: parent.width
            wrapMode: Text.Wrap
            size: 13
            weight: "medium"
            text: row.title
        }
        PermissionState { granted: row.appModel.permission }
    }
    Pill {
        id: check
        objectName: "permissionCheck"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: !row.appModel.permission
        width: visible ? implicitWidth : 0
        title: Texts.text("重新检查", Environment.language)
        kind: "primary"
        compact: true
        accessibleName: title + " " + Texts.text("屏幕读取", Environment.language)
        onActivated: row.appModel.refreshScreenCapturePermission()
    }
}
