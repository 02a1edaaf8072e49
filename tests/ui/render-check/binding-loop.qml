// A box whose width follows its height and whose height follows its width:
// Qt reports a binding loop as soon as the box is made.
import QtQuick

Rectangle {
    color: "white"
    Rectangle {
        id: box
        width: box.height + 1
        height: box.width + 1
        color: "orange"
    }
}
