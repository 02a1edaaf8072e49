// CategoryChip: one filter chip of the performer picker's sidebar: the
// category's title (it may shrink to 0.8 of its size, two lines at most) and
// the number of playable performers of that category. Selected, it is drawn
// in accent; a count of 0 is muted.
import QtQuick
import Pellowmar.Ui

ClickButton {
    id: chip

    property string title
    property int count: 0
    property bool selected: false

    tone: "select"
    accessibleName: title
    Accessible.description: String(count)
    Accessible.selected: selected
    implicitHeight: 37

    Rectangle {
        readonly property color textColor: chip.selected ? Colors.accentDeep
            : (chip.count > 0 ? Colors.ink : Colors.inkMuted)
        implicitHeight: 37
        color: chip.selected ? Colors.accentWash : (chip.hovered ? Colors.peach : "transparent")
        border.width: chip.selected ? 1 : 0
        border.color: "#EC986F"

        KitText {
            id: countText
            anchors.right: parent.right
            anchors.rightMargin: 9
            anchors.verticalCenter: parent.verticalCenter
            text: Number(chip.count).toLocaleString(Qt.locale(Environment.language), "f", 0)
            size: 10
            color: parent.textColor
            Accessible.ignored: true
        }
        KitText {
            objectName: "chipTitle"
            x: 9
            width: countText.x - 8 - x
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            text: chip.title
            size: 12
            color: parent.textColor
            // Two lines in the chip's height, shrinking to 0.8 of the size
            // before a word is cut.
            wrapMode: Text.WordWrap
            clip: true
            fontSizeMode: Text.Fit
            minimumPixelSize: 12 * 0.8
            Accessible.ignored: true
        }
    }
}
