// ScenePicker: the dialog that chooses the scene of one cell: every scene of
// the current performer as a card, three to a row, all rows sharing the
// height. A scene placed in any cell is marked and cannot be chosen again;
// the scene of the picked cell is also outlined. On coming up, keyboard focus
// goes to the first scene that may be placed.
import QtQuick
import Pellowmar.Ui

FocusScope {
    id: picker
    objectName: "scenePicker"

    required property var appModel

    readonly property var draft: appModel.draft
    readonly property var performer: appModel.currentPerformer
    readonly property var offered: (appModel.revision, performer ? appModel.scenes(performer.id) : [])
    readonly property var current: {
        const cells = draft.cells
        const slot = appModel.pickerSlot
        return slot >= 0 && slot < cells.length ? cells[slot] : undefined
    }
    readonly property bool changing: current !== undefined && current !== null
    readonly property var grid: Home.scenePicker(offered.length, gridArea.height)

    // Once, when the dialog comes up (after the layer has handed over the
    // model).
    Component.onCompleted: Qt.callLater(focusFirst)
    function focusFirst() {
        const first = Home.firstPlaceable(appModel, offered.map(scene => scene.id), appModel.revision)
        if (first >= 0)
            cards.itemAt(first).forceActiveFocus()
    }

    Column {
        anchors.fill: parent

        DialogHeader {
            id: header
            width: parent.width
            appModel: picker.appModel
            title: picker.changing
                ? Texts.localized("更换场景", "シーンを変更", "Change scene", Environment.language)
                : Texts.localized("选择场景", "シーンを選ぶ", "Choose a scene", Environment.language)
            subtitle: Texts.text("已选择的场景不可重复选择。", Environment.language)
            inlineDetail: picker.performer ? Texts.text(picker.performer.name, Environment.language) : ""
        }

        Item {
            width: parent.width
            height: parent.height - header.height
            Item {
                id: gridArea
                anchors.fill: parent
                anchors.margins: 20

                readonly property real cardWidth: (width - 24) / 3

                Repeater {
                    id: cards
                    model: picker.offered
                    SceneOption {
                        required property var modelData
                        required property int index
                        objectName: "scene" + modelData.id
                        x: (index % 3) * (gridArea.cardWidth + 12)
                        y: Math.floor(index / 3) * (picker.grid.cardHeight + 12)
                        width: gridArea.cardWidth
                        height: picker.grid.cardHeight
                        appModel: picker.appModel
                        scene: modelData
                        selected: picker.changing && picker.current === modelData.id
                        nameSize: picker.grid.nameSize
                    }
                }
            }
        }
    }
}
