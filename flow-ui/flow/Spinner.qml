// Spinner: the busy mark of the locating page: a light ring with an accent
// quarter arc that turns once every 1.2 seconds, and stands still under
// reduce motion. Decoration only.
import QtQuick
import QtQuick.Shapes
import Pellowmar.Ui

Item {
    id: spinner
    objectName: "spinner"

    readonly property bool turning: turn.running

    width: 32
    height: 32
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        anchors.margins: 1.5
        radius: width / 2
        color: "transparent"
        border.width: 3
        border.color: Qt.rgba(237 / 255, 226 / 255, 219 / 255, 1)
    }
    Shape {
        id: arc
        anchors.fill: parent
        ShapePath {
            strokeColor: Colors.accent
            strokeWidth: 3
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            PathAngleArc {
                centerX: 16
                centerY: 16
                radiusX: 14.5
                radiusY: 14.5
                // From the trailing side clockwise, a quarter of the circle.
                startAngle: 0
                sweepAngle: 90
            }
        }
        RotationAnimator on rotation {
            id: turn
            from: 0
            to: 360
            duration: 1200
            loops: Animation.Infinite
            running: spinner.visible && !Environment.reduceMotion
        }
    }
}
