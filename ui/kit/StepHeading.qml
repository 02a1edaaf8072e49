// StepHeading: a numbered heading, "03 /" and the title in capitals, both in
// the interface font of `size` points with tight tracking; kept at its natural
// width unless the caller bounds it with `maximumWidth` (a long translation
// beside a button then ends in an ellipsis instead of running under it).
// One accessibility element, a heading, always with the whole title.
import QtQuick
import Pellowmar.Ui

Row {
    id: heading

    property int number: 1
    property string title
    property real size: 14
    property real maximumWidth: Infinity

    spacing: 8
    Accessible.role: Accessible.Heading
    Accessible.name: numberText.text + " " + titleText.text

    KitText {
        id: numberText
        anchors.verticalCenter: parent.verticalCenter
        text: (heading.number < 10 && heading.number >= 0 ? "0" : "") + heading.number + " /"
        size: heading.size
        tracking: -0.5
        Accessible.ignored: true
    }
    KitText {
        id: titleText
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(Math.min(implicitWidth, heading.maximumWidth - numberText.implicitWidth - heading.spacing), 0)
        text: heading.title.toUpperCase()
        size: heading.size
        elide: Text.ElideRight
        maximumLineCount: 1
        tracking: -0.5
        Accessible.ignored: true
    }
}
