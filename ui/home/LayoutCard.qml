// LayoutCard: a button that switches the draft to `rows` x `columns`, drawn as
// the grid's diagram in a framed area. The card of the draft's grid is
// selected: accent wash with a 2-point accent border, hovered or not.
import QtQuick
import Pellowmar.Ui

ClickButton {
    id: card

    required property var appModel
    property int rows: 1
    property int columns: 1
    property string label

    readonly property bool selected: appModel.draft.rows === rows && appModel.draft.columns === columns

    tone: "select"
    accessibleName: label
    toolTip: appModel.revision, appModel.gridSizeLabel(rows, columns)
    Accessible.selectable: true
    Accessible.selected: selected
    onActivated: appModel.selectLayout(rows, columns)

    Rectangle {
        color: card.selected ? Colors.accentWash : (card.hovered ? Colors.peach : Colors.paper)
        GridDiagram {
            anchors.fill: parent
            anchors.margins: 14
            rows: card.rows
            columns: card.columns
        }
        // The border, inside the edge.
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.width: card.selected ? 2 : 1
            border.color: card.selected ? Colors.accent : Colors.graphite
        }
    }
}
