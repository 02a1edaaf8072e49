// KitText: the one text item of the views. Always plain text (outside data is
// never read as markup), in the interface font of the running language at
// `size` points and `weight` ("regular", "medium", "semibold", "light", ...),
// coloured Colors.ink unless told otherwise. Every other view shows text
// through it; a check over the QML sources refuses a raw Text anywhere else.
import QtQuick
import Pellowmar.Ui

Text {
    property real size: 14
    property string weight: "regular"
    // Letter spacing in points. A binding on `font.letterSpacing` would
    // replace the interface font with the default one, so it is part of the
    // font here.
    property real tracking: 0

    textFormat: Text.PlainText
    font: {
        const font = Fonts.font(size, weight, Environment.language)
        font.letterSpacing = tracking
        return font
    }
    color: Colors.ink
    // Text is decoration of the control around it unless it stands alone.
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
