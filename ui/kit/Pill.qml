// Pill: the kit's push button. `title` is shown as given (the caller localises
// it). Kinds: "standard" (paper, graphite border, wash on hover), "primary"
// (accent fill, deep border, no hover change), "text" (muted label, no
// border, wash on hover). `compact` makes it 27 points high with 11-point
// text, else 36 with 12; `arrow` adds "↗"; `fullWidth` stretches it;
// `wrapTitle` lets the title wrap and the pill grow. `minWidth` is optional.
import QtQuick
import Pellowmar.Ui

ClickButton {
    id: pill

    property string title
    property string kind: "standard"
    property bool compact: false
    property bool arrow: false
    property bool fullWidth: false
    property bool wrapTitle: false
    property real minWidth: 0

    accessibleName: title

    Rectangle {
        id: face
        readonly property real padding: pill.compact ? 8 : 14
        // From the title's own width, not the row's: a wrapping title takes its
        // width from the face, which would otherwise size itself from it.
        implicitWidth: Math.max(pill.minWidth,
            label.implicitWidth + (pill.arrow ? row.spacing + arrowMark.implicitWidth : 0) + 2 * padding)
        implicitHeight: Math.max(pill.compact ? 27 : 36, row.implicitHeight + 8)
        color: pill.kind === "primary" ? Colors.accent : (pill.hovered ? Colors.accentWash : Colors.paper)
        border.width: pill.kind === "text" ? 0 : 1
        border.color: pill.kind === "primary" ? Colors.accentDeep : Colors.graphite

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 14
            width: Math.min(implicitWidth, face.width - 2 * face.padding)
            KitText {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                text: pill.title
                size: pill.compact ? 11 : 12
                color: pill.kind === "text" ? Colors.inkMuted : Colors.ink
                wrapMode: pill.wrapTitle ? Text.Wrap : Text.NoWrap
                horizontalAlignment: Text.AlignHCenter
                width: pill.wrapTitle ? Math.min(implicitWidth, face.width - 2 * face.padding - (pill.arrow ? arrowMark.width + 14 : 0)) : implicitWidth
                Accessible.ignored: true
            }
            KitText {
                id: arrowMark
                anchors.verticalCenter: parent.verticalCenter
                visible: pill.arrow
                text: "↗"
                size: label.size
                color: label.color
                Accessible.ignored: true
            }
        }
    }

    width: fullWidth && parent ? parent.width : implicitWidth
}
