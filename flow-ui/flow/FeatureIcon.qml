// FeatureIcon: the symbol tile above a flow page's title: the symbol at 19
// points in the deep accent, centred in a 42-point accent-wash square.
// Decoration only.
import QtQuick
import Pellowmar.Ui

Rectangle {
    property string symbol

    width: 42
    height: 42
    color: Colors.accentWash
    Accessible.ignored: true

    SymbolIcon {
        anchors.centerIn: parent
        symbol: parent.symbol
        pointSize: 19
        color: Colors.accentDeep
    }
}
