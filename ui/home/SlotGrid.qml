// SlotGrid: the draft's cells as slot cards, as large as the offered area
// allows and centred in it (Home.cellSize, Home.cellCentre). A filled card can
// be picked up and dropped on another cell (SceneDrag): the cards between
// slide to preview the move, and the move is asked of the model once the card
// has settled. A change of the draft, the dialog, the busy flag or the size
// ends a drag at once, without a move; Escape puts the card back.
import QtQuick
import Pellowmar.Model
import Pellowmar.Ui

FocusScope {
    id: grid
    objectName: "slotGrid"

    required property var appModel

    readonly property var draft: appModel.draft
    readonly property int count: draft.rows * draft.columns
    readonly property real displayScale: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    readonly property var cell: Home.cellSize(width, height, draft.rows, draft.columns, displayScale)

    // Keyboard focus to the card of `slot`.
    function focusSlot(slot) {
        const card = cards.itemAt(slot)
        if (card)
            card.forceActiveFocus()
    }

    Accessible.role: Accessible.Grouping
    Accessible.name: (appModel.revision, appModel.gridSizeLabel(draft.rows, draft.columns))

    SceneDrag {
        id: drag
        model: grid.appModel
        gridWidth: grid.width
        gridHeight: grid.height
        rows: grid.draft.rows
        columns: grid.draft.columns
        displayScale: grid.displayScale
        reduceMotion: Environment.reduceMotion
        onFocusSlot: (slot) => grid.focusSlot(slot)
        onDragCursor: (on) => on ? Cursors.beginSceneDrag() : Cursors.endSceneDrag()
    }

    Connections {
        target: grid.appModel
        function onDraftChanged() { drag.cancel() }
        function onDialogChanged() { drag.cancel() }
        function onBusyChanged() { drag.cancel() }
    }
    Component.onDestruction: drag.cancel()

    Keys.onEscapePressed: (event) => { event.accepted = drag.escape() }

    Repeater {
        id: cards
        model: grid.count
        SlotCard {
            id: card
            required property int index
            readonly property point centre: (grid.width, grid.height, Home.cellCentre(grid.width, grid.height,
                grid.draft.rows, grid.draft.columns, grid.displayScale, index))
            readonly property bool lifted: drag.liftedSlot === index
            property real offsetX: 0
            property real offsetY: 0

            // Cards glide to their preview places and the released card to its
            // target; the held card follows the pointer, and the end of a drag
            // puts every card home at once.
            function place() {
                const o = drag.offset(index)
                if (drag.active && !drag.lifted(index) && !Environment.reduceMotion) {
                    if (!(slideX.running && slideX.to === o.x)) {
                        slideX.to = o.x
                        slideX.restart()
                    }
                    if (!(slideY.running && slideY.to === o.y)) {
                        slideY.to = o.y
                        slideY.restart()
                    }
                } else {
                    slideX.stop()
                    slideY.stop()
                    offsetX = o.x
                    offsetY = o.y
                }
            }
            Connections {
                target: drag
                function onChanged() { card.place() }
            }
            NumberAnimation { id: slideX; target: card; property: "offsetX"; duration: 220; easing.type: Easing.OutCubic }
            NumberAnimation { id: slideY; target: card; property: "offsetY"; duration: 220; easing.type: Easing.OutCubic }

            objectName: "slot" + index
            appModel: grid.appModel
            slot: index
            scene: grid.draft.cells[index]
            width: grid.cell.side
            height: grid.cell.cardHeight
            x: centre.x - width / 2 + offsetX
            y: centre.y - height / 2 + offsetY
            z: drag.source === index ? 10 : 0
            reordering: drag.active
            dragging: lifted
            scale: lifted && !Environment.reduceMotion ? 1.025 : 1

            onDragMoved: (dx, dy) => drag.change(index, dx, dy)
            onDragReleased: (dx, dy, wx, wy) => {
                const p = grid.mapFromItem(null, wx, wy)
                drag.end(index, dx, dy, p.x, p.y)
            }
            onGestureEnded: drag.gestureEnded()

            // The assistive moves to the neighbouring cells.
            NamedActions.names: [Texts.text("向前移动", Environment.language), Texts.text("向后移动", Environment.language)]
            NamedActions.onTriggered: (action) => drag.moveByOne(index, action === 0 ? -1 : 1)

            // The lifted card's shadow, 6 points down.
            SoftShadow {
                objectName: "liftShadow"
                z: -1
                visible: card.lifted
                radius: 9
                color: Qt.rgba(0, 0, 0, 0.18)
                x: -reach
                y: 6 - reach
                width: card.width + 2 * reach
                height: card.height + 2 * reach
            }
        }
    }
}
