// SlotCard: one cell of the slot grid: the scene's picture with its name and
// style, or an empty placeholder with a dashed border. A click opens the
// scene picker for the cell (not while any card is being dragged); a press
// that travels 6 points on a filled card picks it up (the grid handles the
// drag). Story scenes carry their swap or lock badge; hovering a filled card
// shows the change chip.
import QtQuick
import QtQuick.Shapes
import Pellowmar.Model
import Pellowmar.Ui

ClickButton {
    id: card

    required property var appModel
    property int slot: 0
    property var scene: undefined
    property bool reordering: false
    property bool dragging: false

    readonly property bool filled: scene !== undefined && scene !== null
    readonly property var record: filled ? (appModel.revision, appModel.scene(scene)) : undefined
    // A saved scene that the installed content lacks: its key stands in for
    // the detail, as stored (undefined when it had none).
    readonly property int unavailableEntry: filled ? -1 : appModel.draft.unavailableCells.indexOf(slot)
    readonly property bool unavailable: unavailableEntry >= 0
    readonly property var unavailableKey: unavailable ? appModel.draft.unavailableKeys[unavailableEntry] : undefined
    readonly property var metrics: Home.card(width)
    readonly property bool showsPicture: filled && appModel.dialog !== App.AppDialog.Performers
        && (appModel.revision, appModel.hasSceneImage(scene))
    readonly property string role: filled && metrics.showsBadge ? Home.shuffleRole(appModel, scene, appModel.revision) : ""
    readonly property bool highlighted: appModel.highlightedSlot === slot
    readonly property string title: {
        if (record)
            return Texts.text(record.name, Environment.language)
        return Texts.text(unavailable ? "场景不可用" : "选择场景", Environment.language)
    }
    readonly property string detail: {
        if (record)
            return Texts.text(record.style, Environment.language)
        if (typeof unavailableKey === "string" && unavailableKey.length > 0)
            return unavailableKey
        return Texts.localized("待选择", "未選択", "Choose a scene", Environment.language)
    }

    tone: "tap"
    cursor: dragging ? "grabbing" : (filled ? "grab" : "point")
    dragDistance: filled ? 6 : 0
    toolTip: title + " · " + detail
    accessibleName: record
        ? Texts.changeSlot(slot, record.name, Environment.language)
        : Texts.fillSlot(slot, Environment.language)
    onActivated: {
        if (!reordering)
            appModel.openScenePicker(slot)
    }

    Rectangle {
        color: Colors.paper

        Column {
            x: card.metrics.padding
            y: card.metrics.padding
            width: card.metrics.imageWidth

            // The picture, or the placeholder.
            Item {
                id: imageArea
                width: card.metrics.imageWidth
                height: Math.max(card.metrics.imageHeight, 0)
                clip: true

                Rectangle {
                    anchors.fill: parent
                    visible: !card.showsPicture
                    color: Colors.sand
                    KitText {
                        anchors.centerIn: parent
                        text: "＋"
                        size: Math.max(card.width * 0.2, 1)
                        color: Colors.inkMuted
                        Accessible.ignored: true
                    }
                }
                Image {
                    objectName: "scenePicture"
                    anchors.fill: parent
                    visible: card.showsPicture
                    // The picture's generation: asked again once it is decoded.
                    source: card.showsPicture ? "image://scene/" + card.scene + "?"
                            + (card.appModel.pictureRevision, card.appModel.scenePictureGeneration(card.scene)) : ""
                    sourceSize: Qt.size(512, 512)
                    fillMode: Image.PreserveAspectCrop
                    smooth: true
                    mipmap: true
                    asynchronous: false
                }
                ShuffleMark {
                    visible: card.role.length > 0
                    x: card.metrics.badgeInset
                    y: card.metrics.badgeInset
                    role: card.role.length > 0 ? card.role : "pair"
                    size: card.metrics.badgeSize
                }
                Rectangle {
                    objectName: "changeChip"
                    visible: card.hovered && card.filled && !card.reordering && card.metrics.showsDetail
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 6
                    width: chip.implicitWidth + 10
                    height: chip.implicitHeight + 10
                    color: Colors.paper
                    KitText {
                        id: chip
                        anchors.centerIn: parent
                        text: Texts.text("更换 ↗", Environment.language)
                        size: Math.max(card.metrics.chipTextSize, 1)
                        Accessible.ignored: true
                    }
                }
            }

            // The name and the style, centred in the text block's height.
            Item {
                visible: card.metrics.showsTitle
                width: card.metrics.imageWidth
                height: card.metrics.textHeight
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    x: card.metrics.textInset
                    width: parent.width - 2 * card.metrics.textInset
                    spacing: card.metrics.textSpacing
                    // Every title of the grid in one size: a long name is
                    // cut, never shrunk.
                    KitText {
                        objectName: "cardTitle"
                        width: parent.width
                        text: card.title
                        size: card.metrics.titleSize
                        truncates: true
                        maximumLineCount: 1
                        Accessible.ignored: true
                    }
                    KitText {
                        objectName: "cardDetail"
                        visible: card.metrics.showsDetail
                        width: parent.width
                        text: card.detail
                        size: card.metrics.detailSize
                        truncates: true
                        maximumLineCount: 1
                        Accessible.ignored: true
                    }
                }
            }
        }

        // The border, inside the edge: dashed while the cell is empty.
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeWidth: 1
                strokeColor: card.hovered || card.highlighted ? Colors.accent
                    : (card.filled ? Colors.graphite : Colors.inkMuted)
                fillColor: "transparent"
                strokeStyle: card.filled ? ShapePath.SolidLine : ShapePath.DashLine
                dashPattern: [4, 3]
                capStyle: ShapePath.FlatCap
                joinStyle: ShapePath.MiterJoin
                miterLimit: 10
                startX: 0.5
                startY: 0.5
                PathLine { x: card.width - 0.5; y: 0.5 }
                PathLine { x: card.width - 0.5; y: card.height - 0.5 }
                PathLine { x: 0.5; y: card.height - 0.5 }
                PathLine { x: 0.5; y: 0.5 }
            }
        }
    }
}
