// RestartUpdateButton: the accent-outlined button that installs a downloaded
// update: a clockwise arrow and "重启以更新" in the accent's deep tone on paper,
// 34 points high and at most 210 wide; its text shrinks to 0.8 of its size
// before it would be cut. What a click does is the caller's `activated`.
import QtQuick
import Pellowmar.Ui

ClickButton {
    id: button
    objectName: "restart-update"

    readonly property string title: Texts.text("重启以更新", Environment.language)

    tone: "tap"
    accessibleName: title
    toolTip: title

    Rectangle {
        implicitWidth: Math.min(210, row.implicitWidth + 20)
        implicitHeight: 34
        color: Colors.paper
        border.width: 1
        border.color: Colors.accent

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "arrow.clockwise"
                pointSize: 11
                weight: "medium"
                color: Colors.accentDeep
            }
            KitText {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                text: button.title
                size: 12
                weight: "medium"
                color: Colors.accentDeep
                maximumLineCount: 1
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 12 * 0.8
                width: Math.min(implicitWidth, 210 - 20 - 6 - 11)
                Accessible.ignored: true
            }
        }
    }
}
