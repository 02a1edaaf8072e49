// PermissionCheck: whether the screen can be read, and while it cannot, a
// button that asks the model to read the state again (X11 has no privacy
// pane to open, and nothing to grant).
import QtQuick
import Pellowmar.Ui

Row {
    id: check

    required property var appModel
    // Off where the state is shown elsewhere.
    property bool showsState: true

    spacing: 12

    PermissionState {
        visible: check.showsState
        anchors.verticalCenter: parent.verticalCenter
        granted: check.appModel.permission
    }
    Pill {
        objectName: "permissionCheck"
        visible: !check.appModel.permission
        compact: true
        kind: "primary"
        title: Texts.text("重新检查", Environment.language)
        accessibleName: title + " " + Texts.text("屏幕读取", Environment.language)
        onActivated: check.appModel.refreshScreenCapturePermission()
    }
}
