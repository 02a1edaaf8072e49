// ClickButton: the kit's button. Its content is the single child item (the
// label); `activated` runs after the click tone `tone` ("tap", "select",
// "toggle", "confirm", or "" for silence). While pressed it sinks 1 point,
// shrinks to 0.965 and darkens a little (only the darkening under reduce
// motion); disabled it fades to 42 % and ignores clicks, Space and hover.
// With `keyboardFocus` it takes keyboard focus and reacts to Space; without,
// it ignores Space and lets it pass on. `hovered` is true only while enabled.
// `cursor` is the hand shown over it ("point", "grab", "grabbing", or "" for
// the arrow); `toolTip` shows after a short hover.
//
// With a `dragDistance` above 0 a press that travels that far becomes a drag
// instead of a click: `dragMoved` reports each move and `dragReleased` the
// release, both with the travel from the press and the pointer in window
// coordinates (so the button may move under the pointer); `gestureEnded`
// follows every press, dragged or not, released or taken away.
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
    property real dragDistance: 0
    readonly property bool pressed: mouse.pressed && mouse.containsPress && enabled && !mouse.dragging
    default property alias content: body.data

    signal activated()
    signal dragMoved(real dx, real dy, real windowX, real windowY)
    signal dragReleased(real dx, real dy, real windowX, real windowY)
    signal gestureEnded()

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
    opacity: enabled ? 1 : Colors.disabledOpacity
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

    // The pressed look: the label sinks and shrinks a little (not under
    // reduce motion) and darkens (always).
    Item {
        anchors.fill: parent
        transform: [
            Scale {
                origin.x: root.width / 2
                origin.y: root.height / 2
                xScale: root.pressed && !Environment.reduceMotion ? 0.965 : 1
                yScale: xScale
                Behavior on xScale {
                    enabled: !Environment.reduceMotion
                    NumberAnimation {
                        // Pressing eases out fast; releasing springs back with
                        // a little overshoot.
                        duration: root.pressed ? 80 : 190
                        easing.type: root.pressed ? Easing.OutQuad : Easing.OutBack
                        easing.overshoot: 2.2
                    }
                }
            },
            Translate {
                y: root.pressed && !Environment.reduceMotion ? 1 : 0
                Behavior on y {
                    enabled: !Environment.reduceMotion
                    NumberAnimation {
                        duration: root.pressed ? 80 : 190
                        easing.type: root.pressed ? Easing.OutQuad : Easing.OutBack
                        easing.overshoot: 2.2
                    }
                }
            }
        ]
        // The label alone, so that its first child is the caller's label.
        Item {
            id: body
            anchors.fill: parent
        }
        // Brightness -0.03 while pressed.
        Rectangle {
            anchors.fill: parent
            color: "black"
            opacity: root.pressed ? 0.03 : 0
            visible: root.pressed
        }
    }

    // Keyboard focus ring.
    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        anchors.margins: -2
        color: "transparent"
        border.width: 2
        border.color: Colors.accent
        visible: root.activeFocus && root.keyboardFocus
        z: 101
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: root.enabled
        enabled: root.enabled
        acceptedButtons: Qt.LeftButton
        preventStealing: dragging

        property point start
        property bool dragging: false

        function travel(event) {
            const p = mapToItem(null, event.x, event.y)
            return {dx: p.x - start.x, dy: p.y - start.y, x: p.x, y: p.y}
        }
        onPressed: (event) => {
            start = mapToItem(null, event.x, event.y)
            dragging = false
        }
        onPositionChanged: (event) => {
            if (!pressed || root.dragDistance <= 0)
                return
            const t = travel(event)
            if (!dragging && Math.hypot(t.dx, t.dy) >= root.dragDistance)
                dragging = true
            if (dragging)
                root.dragMoved(t.dx, t.dy, t.x, t.y)
        }
        onReleased: (event) => {
            if (dragging) {
                const t = travel(event)
                root.dragReleased(t.dx, t.dy, t.x, t.y)
            }
        }
        onClicked: {
            if (!dragging)
                root.trigger()
        }
        onPressedChanged: {
            if (!pressed) {
                root.gestureEnded()
                // After the click that a release may still send.
                Qt.callLater(() => { if (!mouse.pressed) mouse.dragging = false })
            }
        }
        onCanceled: {
            dragging = false
            root.gestureEnded()
        }
    }

    // Made while the pointer is over the button, so that a window full of
    // buttons does not carry a tooltip (a popup) for each.
    Loader {
        // The tooltip places itself from its parent: the whole button.
        anchors.fill: parent
        active: root.hovered && root.toolTip.length > 0
        sourceComponent: KitToolTip {
            text: root.toolTip
            shown: true
        }
    }
}
