// FlowTitle: the title of an account flow page, 18 points semibold.
import QtQuick
import Pellowmar.Ui

KitText {
    width: parent ? parent.width : implicitWidth
    size: 18
    weight: "semibold"
    wrapMode: Text.Wrap
    Accessible.role: Accessible.Heading
}
