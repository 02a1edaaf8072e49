// TextLink: a text button: 12-point title, medium when `emphasized`, in
// Colors.accentDeep (Colors.inkMuted when `muted`), one line, 3 points of
// vertical padding. No hover look; it sinks when pressed like every button.
import QtQuick
import Pellowmar.Ui

ClickButton {
    id: link

    property string title
    property bool muted: false
    property bool emphasized: false

    accessibleName: title

    Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight + 6
        KitText {
            id: label
            anchors.centerIn: parent
            text: link.title
            size: 12
            weight: link.emphasized ? "medium" : "regular"
            color: link.muted ? Colors.inkMuted : Colors.accentDeep
            Accessible.ignored: true
        }
    }
}
