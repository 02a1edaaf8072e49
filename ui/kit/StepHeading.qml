// StepHeading: a numbered heading, "03 /" and the title in capitals, both in
// the interface font of `size` points with tight tracking; never truncated.
// One accessibility element, a heading.
import QtQuick
import Pellowmar.Ui

Row {
    id: heading

    property int number: 1
    property string title
    property real size: 14

    spacing: 8
    Accessible.role: Accessible.Heading
    Accessible.name: numberText.text + " " + titleText.text

    KitText {
        id: numberText
        anchors.verticalCenter: parent.verticalCenter
        text: (heading.number < 10 && heading.number >= 0 ? "0" : "") + heading.number + " /"
        size: heading.size
        font.letterSpacing: -0.5
        Accessible.ignored: true
    }
    KitText {
        id: titleText
        anchors.verticalCenter: parent.verticalCenter
        text: heading.title.toUpperCase()
        size: heading.size
        font.letterSpacing: -0.5
        Accessible.ignored: true
    }
}
