// FlowBody: the text of an account flow page, wrapping over as many lines as
// it needs.
import QtQuick
import Pellowmar.Ui

KitText {
    width: parent ? parent.width : implicitWidth
    size: 13
    wrapMode: Text.Wrap
}
