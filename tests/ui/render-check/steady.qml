// The same box with its height set: nothing loops.
import QtQuick

Rectangle {
    color: "white"
    Rectangle {
        id: box
        width: box.height + 1
        height: 40
        color: "orange"
    }
}
