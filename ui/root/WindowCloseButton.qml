// WindowCloseButton: the window's close button in the toolbar's brand area,
// 14 x 14 points, standing in for the title bar's own (which the window does
// not show). It closes the window it is in; closing does not quit the app.
import QtQuick
import QtQuick.Window
import Pellowmar.Ui

ClickButton {
    id: button

    property string label

    tone: ""
    keyboardFocus: false
    accessibleName: label
    toolTip: label
    onActivated: if (Window.window) Window.window.close()

    Rectangle {
        implicitWidth: 14
        implicitHeight: 14
        radius: 7
        color: button.hovered ? Colors.accent : Colors.paper
        border.width: 1
        border.color: button.hovered ? Colors.accentDeep : Colors.graphite
        SymbolIcon {
            anchors.centerIn: parent
            width: 8
            height: 8
            symbol: "xmark"
            weight: "bold"
            color: Colors.ink
            visible: button.hovered
        }
    }
}
