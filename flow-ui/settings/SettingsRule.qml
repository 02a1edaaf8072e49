// SettingsRule: the 1-point line between the rows of a settings card.
import QtQuick
import Pellowmar.Ui

Rectangle {
    width: parent ? parent.width : 0
    height: 1
    color: Colors.rule
}
