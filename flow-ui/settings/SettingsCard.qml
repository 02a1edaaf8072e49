// SettingsCard: the frame of a settings section: paper, a 1-point border
// (Colors.rule, or Colors.graphite for the local data card) and its rows one
// under the other; rows put a SettingsRule between them.
import QtQuick
import Pellowmar.Ui

Rectangle {
    id: card

    property bool strong: false
    default property alias rows: column.data

    implicitHeight: column.implicitHeight + 2
    color: Colors.paper
    border.width: 1
    border.color: strong ? Colors.graphite : Colors.rule

    Column {
        id: column
        x: 1
        y: 1
        width: card.width - 2
    }
}
