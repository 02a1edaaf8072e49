// SettingRow: one row of a settings card: the title (13, medium) and an
// optional subtitle (11, muted) on the left, read as one element, and the
// row's control on the right; at least 72 points high.
import QtQuick
import Pellowmar.Ui

Item {
    id: row

    property string title
    property string subtitle
    default property alias control: controlBox.data

    width: parent ? parent.width : 0
    implicitHeight: Math.max(72, info.implicitHeight + 24, controlBox.childrenRect.height + 24)

    Column {
        id: info
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 32 - controlBox.width - 20
        spacing: 4
        Accessible.role: Accessible.StaticText
        Accessible.name: row.subtitle.length > 0 ? row.title + ", " + row.subtitle : row.title
        KitText {
            width: parent.width
            wrapMode: Text.Wrap
            size: 13
            weight: "medium"
            text: row.title
            Accessible.ignored: true
        }
        KitText {
            width: parent.width
            visible: row.subtitle.length > 0
            wrapMode: Text.Wrap
            size: 11
            color: Colors.inkMuted
            text: row.subtitle
            Accessible.ignored: true
        }
    }
    Item {
        id: controlBox
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
