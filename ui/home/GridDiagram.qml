// GridDiagram: a layout as rows x columns ink squares, 4 points apart, as
// large as the area allows up to 24 points, centred. Hidden from
// accessibility: the card around it carries the label.
import QtQuick
import Pellowmar.Ui

Item {
    id: diagram

    property int rows: 1
    property int columns: 1
    readonly property real square: Home.diagramSquare(width, height, rows, columns)

    Accessible.ignored: true

    Column {
        anchors.centerIn: parent
        spacing: 4
        Repeater {
            model: diagram.rows
            Row {
                spacing: 4
                Repeater {
                    model: diagram.columns
                    Rectangle {
                        width: diagram.square
                        height: diagram.square
                        color: Colors.ink
                    }
                }
            }
        }
    }
}
