// KitToolTip: the kit's tooltip: plain text on paper with a graphite border,
// shown after 0.7 s while `shown` holds.
import QtQuick
import QtQuick.Controls as Controls
import Pellowmar.Ui

Controls.ToolTip {
    id: tip

    property bool shown: false

    visible: shown && text.length > 0
    delay: 700
    padding: 6
    contentItem: KitText {
        text: tip.text
        size: 11
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        color: Colors.paper
        border.width: 1
        border.color: Colors.graphite
    }
}
