// SectionCard: one card of the account page: its items stacked at the leading
// edge (or centred with `centred`), 12 points apart, 16 points in from a
// 1-point rule border on paper.
import QtQuick
import Pellowmar.Ui

Rectangle {
    id: card

    default property alias content: stack.data
    property bool centred: false

    width: parent ? parent.width : implicitWidth
    implicitWidth: stack.implicitWidth + 32
    implicitHeight: stack.implicitHeight + 32
    color: Colors.paper
    border.width: 1
    border.color: Colors.rule

    Column {
        id: stack
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12
    }
}
