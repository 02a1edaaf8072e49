// KitSelectableText: the kit's text that the user can select and copy (an
// answer, a command line). Plain text like KitText, in the interface font of
// the running language at `size` points and `weight`, read-only, wrapping at
// its width, with `lineSpacing` points between its lines; Chinese and
// Japanese lines end between words. `monospace` sets a command in the
// system's fixed-width face. A copy, the X11 selection and the accessible
// name carry the text as given, without the joiners that keep its words whole.
import QtQuick
import Pellowmar.Ui

TextEdit {
    property real size: 14
    property string weight: "regular"
    property bool monospace: false
    property real lineSpacing: 0

    // The document is made again with every text, and loses its spacing and
    // its joined words.
    function layOut() {
        Fonts.keepWordsTogether(textDocument, Environment.language)
        Fonts.setLineSpacing(textDocument, lineSpacing)
    }
    onTextChanged: layOut()
    onLineSpacingChanged: layOut()
    Component.onCompleted: layOut()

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
    // The text as given: the word joiners that keep its lines are layout.
    Accessible.name: Fonts.withoutWordJoiners(text)
}
