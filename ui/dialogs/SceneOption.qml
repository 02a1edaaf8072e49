// SceneOption: one scene card of the scene picker: the picture, the name and
// the style. A scene already placed in a cell carries the "已选择" badge and is
// disabled; the scene of the picked cell is outlined in accent.
import QtQuick
import Pellowmar.Ui

ClickButton {
    id: option

    required property var appModel
    property var scene
    property bool selected: false
    property real nameSize: 11

    readonly property bool used: appModel.draft.cells.indexOf(scene.id) >= 0
    readonly property string name: Texts.text(scene.name, Environment.language)
    readonly property string style: Texts.text(scene.style, Environment.language)

    tone: "select"
    enabled: (appModel.revision, appModel.canPlace(scene.id))
    accessibleName: Texts.useScene(scene.name, Environment.language)
    toolTip: used ? Texts.text("已选择的场景不可重复选择。", Environment.language) : name + " · " + style
    Accessible.description: used ? Texts.text("已选择", Environment.language) : ""
    Accessible.selected: used
    onActivated: appModel.chooseScene(scene.id)

    Rectangle {
        color: option.hovered || option.selected ? Colors.accentWash : Colors.paper
        border.width: option.selected ? 2 : 1
        border.color: option.hovered || option.selected ? Colors.accent : Colors.graphite

        Column {
            x: 6
            y: 6
            width: parent.width - 12
            spacing: 6
            Item {
                width: Math.max(parent.width, 1)
                // 50 points are left for the name and the style; a script
                // whose lines are taller (Chinese, Japanese) takes what it
                // needs from the picture, so the style is never cut off.
                height: Math.max(Math.min(option.height - 50, option.height - 18 - textBlock.implicitHeight), 1)
                clip: true
                Image {
                    anchors.fill: parent
                    // The picture's generation: asked again once it is decoded.
                    source: "image://scene/" + option.scene.id + "?"
                        + (option.appModel.pictureRevision, option.appModel.scenePictureGeneration(option.scene.id))
                    sourceSize: Qt.size(512, 512)
                    fillMode: Image.PreserveAspectCrop
                    smooth: true
                    mipmap: true
                    asynchronous: false
                }
            }
            Column {
                id: textBlock
                x: 2
                width: parent.width - 4
                spacing: 2
                KitText {
                    width: parent.width
                    text: option.name
                    size: option.nameSize
                    // A long name shrinks a little before it is cut.
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Math.floor(size * 0.8)
                    truncates: true
                    maximumLineCount: 1
                    Accessible.ignored: true
                }
                KitText {
                    width: parent.width
                    text: option.style
                    size: 10
                    color: Colors.inkMuted
                    truncates: true
                    maximumLineCount: 1
                    Accessible.ignored: true
                }
            }
        }

        // The badge of a scene already placed.
        Rectangle {
            objectName: "usedBadge"
            visible: option.used
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 10
            width: badge.implicitWidth + 14
            height: badge.implicitHeight + 8
            color: Colors.paper
            border.width: 0.5
            border.color: Colors.graphite
            Accessible.ignored: true
            KitText {
                id: badge
                anchors.centerIn: parent
                text: Texts.text("已选择", Environment.language)
                size: 10
                weight: "medium"
                Accessible.ignored: true
            }
        }
    }
}
