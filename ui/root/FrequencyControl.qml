// FrequencyControl: the toolbar's button that opens and closes the frequency
// menu: the current frequency's label and a chevron, highlighted while
// hovered or while the menu is open. It gives itself to `frames`, so a click
// on it is not taken as a click outside the menu.
import QtQuick
import Pellowmar.Model
import Pellowmar.Ui

ClickButton {
    id: control

    required property var appModel
    property OverlayFrames frames

    tone: "tap"
    accessibleName: appModel.frequencyNotice(appModel.frequency)
    Accessible.description: Texts.text(appModel.frequencyMenu ? "已展开" : "已收起", Environment.language)
    onActivated: appModel.frequencyMenu = !appModel.frequencyMenu
    Component.onCompleted: if (frames) frames.frequencyToggleItem = control
    onFramesChanged: if (frames) frames.frequencyToggleItem = control

    Rectangle {
        implicitWidth: labelRow.implicitWidth + 24
        implicitHeight: 34
        color: control.hovered || control.appModel.frequencyMenu ? Colors.accentWash : "transparent"
        Row {
            id: labelRow
            anchors.centerIn: parent
            spacing: 8
            KitText {
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.frequencyLabel(control.appModel.frequency, Environment.language)
                size: 13
                maximumLineCount: 1
                Accessible.ignored: true
            }
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "chevron.down"
                pointSize: 11
                color: Colors.ink
            }
        }
    }
}
