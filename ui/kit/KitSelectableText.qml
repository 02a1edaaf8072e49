// KitSelectableText: the kit's text that the user can select and copy (an
// answer, a command line). Plain text like KitText, in the interface font of
// the running language at `size` points and `weight`, read-only, wrapping at
// its width. `monospace` sets a command in the system's fixed-width face.
import QtQuick
import Pellowmar.Ui

TextEdit {
    property real size: 14
    property string weight: "regular"
    property bool monospace: false

    textFormat: TextEdit.PlainText
    readOnly: true
    selectByMouse: true
    selectByKeyboard: true
    activeFocusOnPress: true
    wrapMode: TextEdit.Wrap
    font: monospace ? Qt.font({ family: "monospace", pixelSize: size }) : Fonts.font(size, weight, Environment.language)
    color: Colors.ink
    selectionColor: Colors.accentWash
    selectedTextColor: Colors.ink
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
