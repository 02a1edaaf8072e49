// KitText: the one text item of the views. Always plain text (outside data is
// never read as markup), in the interface font of the running language at
// `size` points and `weight` ("regular", "medium", "semibold", "light", ...),
// coloured Colors.ink unless told otherwise. Every other view shows text
// through it; a check over the QML sources refuses a raw Text anywhere else.
//
// A text fits its box: it is cut with "…" only where the design allows it
// (`truncates`: a name on a card or a row), which the render program's
// text-fit check holds every view to. Wrapped Chinese and Japanese lines end
// between words, never inside one. While some lines must end earlier for
// that, `implicitWidth` is no longer the text's natural width, so a width
// bound to it loops: a centred wrapped text takes its column's width and
// centres its lines instead.
import QtQuick
import Pellowmar.Ui

Text {
    id: kitText

    property real size: 14
    property string weight: "regular"
    // Letter spacing in points. A binding on `font.letterSpacing` would
    // replace the interface font with the default one, so it is part of the
    // font here.
    property real tracking: 0
    // Whether the design lets this text be cut with "…" where it does not fit.
    property bool truncates: false

    // The widths of the lines that must end earlier to keep a Chinese or
    // Japanese word whole; [] when none must.
    readonly property var wordLines: wrapMode === Text.NoWrap ? []
        : Fonts.wordLineWidths(text, font, width - leftPadding - rightPadding, wrapMode, Environment.language)

    textFormat: Text.PlainText
    font: {
        const font = Fonts.font(size, weight, Environment.language)
        font.letterSpacing = tracking
        return font
    }
    color: Colors.ink
    elide: truncates ? Text.ElideRight : Text.ElideNone
    // Laid out again only when the narrower lines differ from those it has.
    // A text lays out its lines one by one (and gives up eliding) only while
    // a handler listens to them, so one listens only while lines must end
    // earlier.
    onWordLinesChanged: {
        const lines = JSON.stringify(wordLines)
        if (lines === laidOut.wordLines)
            return
        if (laidOut.wordLines === "[]")
            lineLaidOut.connect(laidOut.keepWordsOnLine)
        else if (lines === "[]")
            lineLaidOut.disconnect(laidOut.keepWordsOnLine)
        laidOut.wordLines = lines
        forceLayout()
    }
    QtObject {
        id: laidOut
        property string wordLines: "[]"
        // A narrowed line is aligned inside its own width, which starts at
        // the text's left edge: it is moved by the room it gave up, all of it
        // to the right, half of it to the centre.
        function keepWordsOnLine(line) {
            if (line.number >= kitText.wordLines.length)
                return
            const full = kitText.width - kitText.leftPadding - kitText.rightPadding
            const narrowed = kitText.wordLines[line.number]
            line.width = narrowed
            const alignment = kitText.effectiveHorizontalAlignment
            if (alignment === Text.AlignRight)
                line.x = full - narrowed
            else if (alignment === Text.AlignHCenter)
                line.x = (full - narrowed) / 2
        }
    }
    // Text is decoration of the control around it unless it stands alone.
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
