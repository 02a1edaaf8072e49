// StepHeading: a numbered heading, "03 /" and the title in capitals, both in
// the interface font of `size` points with tight tracking; kept at its natural
// width unless the caller bounds it with `maximumWidth`. A bounded heading
// too long for its room (a long translation beside a button) shrinks to 3/4
// of its size, and takes a second line between its words only if that is not
// enough: a heading is never cut and never runs under the button.
// One accessibility element, a heading, always with the whole title.
import QtQuick
import Pellowmar.Ui

Row {
    id: heading

    property int number: 1
    property string title
    property real size: 14
    property real maximumWidth: Infinity

    // The heading's font at the full size, with its tracking.
    readonly property font fullFont: {
        const font = Fonts.font(size, "regular", Environment.language)
        font.letterSpacing = -0.5
        return font
    }
    // How much the texts must shrink to fit, from 3/4 up; the tracking and
    // the spacing do not shrink with them.
    readonly property int letters: numberText.text.length + titleText.text.length
    readonly property real fitting: Math.max(0.75, Math.min(1,
        (maximumWidth - spacing - 1 + 0.5 * letters) / (numberMetrics.advanceWidth + titleMetrics.advanceWidth + 0.5 * letters)))
    // Text comes in whole pixel sizes: a shrunk heading takes the size below.
    readonly property real shownSize: fitting < 1 ? Math.floor(size * fitting) : size

    spacing: 8
    Accessible.role: Accessible.Heading
    Accessible.name: numberText.text + " " + titleText.text

    KitText {
        id: numberText
        anchors.verticalCenter: parent.verticalCenter
        text: (heading.number < 10 && heading.number >= 0 ? "0" : "") + heading.number + " /"
        size: heading.shownSize
        tracking: -0.5
        Accessible.ignored: true
    }
    KitText {
        id: titleText
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(Math.min(implicitWidth, heading.maximumWidth - numberText.implicitWidth - heading.spacing), 0)
        text: heading.title.toUpperCase()
        wrapMode: Text.WordWrap
        size: heading.shownSize
        tracking: -0.5
        Accessible.ignored: true
    }
    // The texts' widths at the full size.
    TextMetrics {
        id: numberMetrics
        font: heading.fullFont
        text: numberText.text
    }
    TextMetrics {
        id: titleMetrics
        font: heading.fullFont
        text: titleText.text
    }
}
