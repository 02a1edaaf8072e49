// PermissionState: the screen-reading badge: a dot and "已授权" in green, or
// "未授权" in the deep accent, in `language`.
import QtQuick
import Pellowmar.Ui

Row {
    property bool granted: false
    property string language: Environment.language

    spacing: 5
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 6
        height: 6
        radius: 3
        color: parent.granted ? Colors.green : Colors.accentDeep
        Accessible.ignored: true
    }
    KitText {
        anchors.verticalCenter: parent.verticalCenter
        size: 11
        color: parent.granted ? Colors.green : Colors.accentDeep
        text: Texts.text(parent.granted ? "已授权" : "未授权", parent.language)
    }
}
