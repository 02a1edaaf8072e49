// ClickButton: the kit's button. Its content is the single child item (the
// label); `activated` runs after the click tone `tone` ("tap", "select",
// "toggle", "confirm", or "" for silence). While pressed it sinks 1 point,
// shrinks to 0.965 and darkens a little (only the darkening under reduce
// motion); disabled it fades to 42 % and ignores clicks, Space and hover.
// With `keyboardFocus` it takes keyboard focus and reacts to Space; without,
// it ignores Space and lets it pass on. `hovered` is true only while enabled.
// `cursor` is the hand shown over it ("point", "grab", "grabbing", or "" for
// the arrow); `toolTip` shows after a short hover.
import QtQuick
import Pellowmar.Ui

CursorArea {
    id: root

    property string tone: "tap"
    property bool keyboardFocus: true
    property string cursor: "point"
    property string accessibleName
    property string toolTip
    readonly property bool hovered: mouse.containsMouse && enabled
    readonly property bool pressed: mouse.pressed && mouse.containsPress && enabled
    default property alias content: body.data

    signal activated()

    // Press, as the mouse and the space bar do it.
    function trigger() {
        if (!enabled)
            return
        Clicks.play(tone)
        activated()
    }

    kind: cursor
    // The label always covers the whole button, so clicks on its padding and
    // between letters count, and a button sized by its caller stretches it.
    Component.onCompleted: {
        if (body.children.length > 0) {
            const label = body.children[0]
            label.width = Qt.binding(() => body.width)
            label.height = Qt.binding(() => body.height)
        }
    }
    implicitWidth: body.children.length > 0 ? body.children[0].implicitWidth : 0
    implicitHeight: body.children.length > 0 ? body.children[0].implicitHeight : 0
    opacity: enabled ? 1 : Palette.disabledOpacity
    activeFocusOnTab: keyboardFocus && enabled

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.focusable: keyboardFocus
    Accessible.onPressAction: trigger()

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Space && !event.isAutoRepeat && keyboardFocus && enabled) {
            trigger()
            event.accepted = true
        } else {
            event.accepted = false
        }
    }

    Item {
        id: body
        anchors.fill: parent
        transform: [
            Scale {
                origin.x: body.width / 2
                origin.y: body.height / 2
                xScale: root.pressed && !Environment.reduceMotion ? 0.965 : 1
                yScale: xScale
                Behavior on xScale { enabled: !Environment.reduceMotion; animation: root.pressed ? pressAnimation : releaseAnimation }
            },
            Translate {
                y: root.pressed && !Environment.reduceMotion ? 1 : 0
                Behavior on y { enabled: !Environment.reduceMotion; animation: root.pressed ? pressAnimation : releaseAnimation }
            }
        ]
        // Brightness -0.03 while pressed, also under reduce motion.
        Rectangle {
            anchors.fill: parent
            z: 100
            color: "black"
            opacity: root.pressed ? 0.03 : 0
            visible: root.pressed
        }
    }

    // Pressing eases out fast; releasing springs back with a little overshoot.
    NumberAnimation { id: pressAnimation; duration: 80; easing.type: Easing.OutQuad }
    NumberAnimation { id: releaseAnimation; duration: 190; easing.type: Easing.OutBack; easing.overshoot: 2.2 }

    // Keyboard focus ring.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -2
        color: "transparent"
        border.width: 2
        border.color: Palette.accent
        visible: root.activeFocus && root.keyboardFocus
        z: 101
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: root.enabled
        enabled: root.enabled
        acceptedButtons: Qt.LeftButton
        onClicked: root.trigger()
    }

    KitToolTip {
        text: root.toolTip
        shown: root.hovered
    }
}
