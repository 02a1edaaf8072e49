// RestartUpdateButton: the accent-outlined button that installs a downloaded
// update: a clockwise arrow and "重启以更新" in the accent's deep tone on paper,
// 34 points high and at most `maximumWidth` (210) wide; its text shrinks to
// 0.8 of its size where room is short, and where even that does not fit it
// takes two lines at its full size (a button's title is never cut). What a
// click does is the caller's `activated`.
import QtQuick
import Pellowmar.Ui

ClickButton {
    id: button
    objectName: "restart-update"

    readonly property string title: Texts.text("重启以更新", Environment.language)
    property real maximumWidth: 210

    tone: "tap"
    accessibleName: title
    toolTip: title

    Rectangle {
        implicitWidth: Math.min(button.maximumWidth, row.implicitWidth + 20)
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
                // Room for the text beside the arrow, inside the padding.
                readonly property real room: Math.max(button.maximumWidth - 20 - 6 - 11, 0)
                readonly property bool wraps: natural.advanceWidth * 0.8 > room
                anchors.verticalCenter: parent.verticalCenter
                text: button.title
                size: 12
                weight: "medium"
                color: Colors.accentDeep
                fontSizeMode: wraps ? Text.FixedSize : Text.HorizontalFit
                minimumPixelSize: 12 * 0.8
                wrapMode: wraps ? Text.Wrap : Text.NoWrap
                lineHeight: 0.9
                // Bounded by the text's width at its full size: a bound read
                // from the shrinking text itself shrinks it again and again.
                width: Math.min(Math.ceil(natural.advanceWidth), room)
                Accessible.ignored: true
                TextMetrics {
                    id: natural
                    font: label.font
                    text: label.text
                }
            }
        }
    }
}
