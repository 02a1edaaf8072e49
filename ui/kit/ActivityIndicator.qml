// ActivityIndicator: the small progress indicator, a turning ring of eight
// dots that says work is under way; it stands still under reduce motion.
import QtQuick
import Pellowmar.Ui

Item {
    id: spinner

    property color color: Colors.inkMuted

    implicitWidth: 16
    implicitHeight: 16
    Accessible.role: Accessible.Animation

    Item {
        id: dots
        anchors.fill: parent
        Repeater {
            model: 8
            Rectangle {
                required property int index
                width: spinner.width * 0.18
                height: width
                radius: width / 2
                color: spinner.color
                opacity: 0.25 + 0.75 * index / 7
                x: spinner.width / 2 + Math.cos(index * Math.PI / 4) * spinner.width * 0.38 - width / 2
                y: spinner.height / 2 + Math.sin(index * Math.PI / 4) * spinner.height * 0.38 - height / 2
            }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.visible && !Environment.reduceMotion
        }
    }
}
