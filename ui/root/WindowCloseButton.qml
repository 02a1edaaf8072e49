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
        color: button.hovered ? Palette.accent : Palette.paper
        border.width: 1
        border.color: button.hovered ? Palette.accentDeep : Palette.graphite
        SymbolIcon {
            anchors.centerIn: parent
            width: 8
            height: 8
            symbol: "xmark"
            weight: "bold"
            color: Palette.ink
            visible: button.hovered
        }
    }
}
