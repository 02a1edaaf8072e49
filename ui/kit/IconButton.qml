// IconButton: a square symbol button: `symbol` at `size` points in Colors.ink,
// centred in 34 x 34, on Colors.accentWash while hovered. `label` is the
// accessibility label and the tooltip.
import QtQuick
import Pellowmar.Ui

ClickButton {
    id: button

    property string symbol
    property string label
    property real size: 19

    accessibleName: label
    toolTip: label

    Rectangle {
        implicitWidth: 34
        implicitHeight: 34
        color: button.hovered ? Colors.accentWash : "transparent"
        SymbolIcon {
            anchors.centerIn: parent
            symbol: button.symbol
            pointSize: button.size
            color: Colors.ink
        }
    }
}
