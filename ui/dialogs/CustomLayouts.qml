// CustomLayouts: the dialog of the grid sizes outside the four presets that
// the current performer supports, as layout cards in four rows of three.
// Choosing one switches the draft to it (the model closes the dialog). On
// coming up, keyboard focus goes to the draft's grid, or to the first card
// while the draft is on a preset.
import QtQuick
import Pellowmar.Ui

FocusScope {
    id: dialog
    objectName: "customLayouts"

    required property var appModel

    readonly property var offered: appModel.availableLayouts
    readonly property real cellHeight: Home.customLayoutCellHeight(gridArea.height)

    // Once, when the dialog comes up (after the layer has handed over the
    // model).
    Component.onCompleted: Qt.callLater(focusFirst)
    function focusFirst() {
        const first = Home.customLayoutsFocus(offered, appModel.draft.rows, appModel.draft.columns)
        if (first >= 0)
            cards.itemAt(first).forceActiveFocus()
    }

    Column {
        anchors.fill: parent

        DialogHeader {
            id: header
            width: parent.width
            appModel: dialog.appModel
            title: Texts.text("自定义排列", Environment.language)
            subtitle: Texts.text("行 × 列 · 最多 9 个同尺寸小组件", Environment.language)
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
                    model: dialog.offered
                    LayoutCard {
                        required property var modelData
                        required property int index
                        objectName: "layout" + modelData.rows + "x" + modelData.columns
                        x: (index % 3) * (gridArea.cardWidth + 12)
                        y: Math.floor(index / 3) * (dialog.cellHeight + 12)
                        width: gridArea.cardWidth
                        height: dialog.cellHeight
                        appModel: dialog.appModel
                        rows: modelData.rows
                        columns: modelData.columns
                        label: Texts.customLayout(modelData.rows, modelData.columns, Environment.language)
                    }
                }
            }
        }
    }
}
