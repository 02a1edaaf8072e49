// SwitchToggle: an on/off switch, 38 x 23 points: an accent track when on, a
// grey one when off, with a white knob at the trailing or leading end. It does
// not flip itself: `activated` runs (after `tone`, "" for silence) and the
// caller changes what `isOn` reflects. The knob slides in 0.14 s, or jumps
// under reduce motion. `label` is the accessibility label.
import QtQuick
import Pellowmar.Ui

ClickButton {
    id: toggle

    property bool isOn: false
    property string label

    tone: ""
    accessibleName: label
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: isOn
    Accessible.description: isOn ? "1" : "0"

    Item {
        implicitWidth: 38
        implicitHeight: 23
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: toggle.isOn ? Colors.accent : Colors.switchTrackOff
        }
        // The knob's shadow: black at 13 %, 1 point down.
        Rectangle {
            x: knob.x
            y: knob.y + 1
            width: 17
            height: 17
            radius: 8.5
            color: Qt.rgba(0, 0, 0, 0.13)
        }
        Rectangle {
            id: knob
            x: toggle.isOn ? parent.width - width - 3 : 3
            y: 3
            width: 17
            height: 17
            radius: 8.5
            color: "white"
            Behavior on x {
                enabled: !Environment.reduceMotion
                NumberAnimation { duration: 140; easing.type: Easing.OutQuad }
            }
        }
    }
}
