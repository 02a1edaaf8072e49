// ShuffleMark: the badge of a story scene on its slot card: a swap arrow on
// accent when the scene may be exchanged ("pair"), a lock on faded paper when
// it is fixed ("fixed").
import QtQuick
import Pellowmar.Ui

Rectangle {
    id: mark

    property string role: "pair"
    property real size: 16

    width: size
    height: size
    radius: size * 0.25
    color: role === "pair" ? Colors.accent : Qt.rgba(Colors.paper.r, Colors.paper.g, Colors.paper.b, 0.85)
    opacity: role === "pair" ? 1 : 0.8
    Accessible.role: Accessible.Graphic
    Accessible.name: role === "pair" ? Texts.text("可以互换的格子", Environment.language) : Texts.text("固定的格子", Environment.language)

    SymbolIcon {
        anchors.centerIn: parent
        symbol: mark.role === "pair" ? "arrow.left.arrow.right" : "lock.fill"
        pointSize: mark.size * 0.55
        weight: "semibold"
        color: mark.role === "pair" ? "white" : Colors.inkMuted
    }
}
