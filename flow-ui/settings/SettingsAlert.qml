// SettingsAlert: a question over the settings panel: a dimmed backdrop, a
// panel with the title, the message and two buttons, the confirming one on
// the right. Escape or a tap on the backdrop cancels; Escape is claimed ahead
// of the window's shortcuts and back action, so it answers the question and
// leaves the panel open. `confirmed` and `cancelled` tell the caller; the
// caller hides it.
import QtQuick
import Pellowmar.Ui

FocusScope {
    id: alert

    property string title
    property string message
    property string confirmTitle
    property string cancelTitle
    property bool destructive: false

    signal confirmed()
    signal cancelled()

    Accessible.role: Accessible.AlertMessage
    Accessible.name: title
    Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Escape }
    Keys.onEscapePressed: (event) => { cancelled(); event.accepted = true }
    // The question takes keyboard focus while it is open, also when it is
    // open from the start.
    function takeFocus() {
        if (visible)
            confirm.forceActiveFocus()
    }
    onVisibleChanged: Qt.callLater(takeFocus)
    Component.onCompleted: Qt.callLater(takeFocus)

    Rectangle {
        anchors.fill: parent
        color: Colors.backdrop
        MouseArea {
            anchors.fill: parent
            onClicked: alert.cancelled()
        }
    }
    Rectangle {
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 380)
        height: content.implicitHeight + 40
        color: Colors.paper
        border.width: 1
        border.color: Colors.graphite
        MouseArea { anchors.fill: parent }
        Column {
            id: content
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 10
            KitText {
                width: parent.width
                wrapMode: Text.Wrap
                size: 14
                weight: "semibold"
                text: alert.title
            }
            KitText {
                width: parent.width
                wrapMode: Text.Wrap
                size: 12
                color: Colors.inkMuted
                text: alert.message
            }
            Item {
                width: parent.width
                height: row.height + 8
                Row {
                    id: row
                    y: 8
                    anchors.right: parent.right
                    spacing: 9
                    Pill {
                        objectName: "alertCancel"
                        title: alert.cancelTitle
                        onActivated: alert.cancelled()
                    }
                    Pill {
                        id: confirm
                        objectName: "alertConfirm"
                        kind: "primary"
                        title: alert.confirmTitle
                        onActivated: alert.confirmed()
                    }
                }
            }
        }
    }
}
