// FrequencyControl: the toolbar's button that opens and closes the frequency
// menu: the current frequency's label and a chevron, highlighted while
// hovered or while the menu is open. Its window frame goes to
// `frames.frequencyToggle`, so a click on it is not taken as a click outside
// the menu.
import QtQuick
import Pellowmar.Model
import Pellowmar.Ui

ClickButton {
    id: control

    required property var appModel
    property OverlayFrames frames

    function writeFrame() {
        if (frames)
            frames.frequencyToggle = visible ? mapToItem(null, 0, 0, width, height) : Qt.rect(0, 0, 0, 0)
    }

    tone: "tap"
    accessibleName: appModel.frequencyNotice(appModel.frequency)
    Accessible.description: appModel.frequencyMenu ? "expanded" : "collapsed"
    onActivated: appModel.frequencyMenu = !appModel.frequencyMenu
    onWidthChanged: writeFrame()
    onHeightChanged: writeFrame()
    onXChanged: writeFrame()
    onVisibleChanged: writeFrame()
    Component.onCompleted: writeFrame()
    // Where it is matters while the menu is open.
    Connections {
        target: control.appModel
        function onFrequencyMenuChanged() { control.writeFrame() }
    }
    Component.onDestruction: if (frames) frames.frequencyToggle = Qt.rect(0, 0, 0, 0)

    Rectangle {
        implicitWidth: labelRow.implicitWidth + 24
        implicitHeight: 34
        color: control.hovered || control.appModel.frequencyMenu ? Palette.accentWash : "transparent"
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
                color: Palette.ink
            }
        }
    }
}
