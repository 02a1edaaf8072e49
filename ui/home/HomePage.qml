// HomePage: the composition editor under the toolbar: step 1 (performer) and
// step 2 (layout) on the left, step 3 (the slot grid, or the scene
// preparation strip until the performer's scenes are ready and while the
// performer picker is open) on dotted paper on the right, the action bar
// below. While the model is busy nothing of the three steps reacts; the action
// bar does. Around dialogs the page hands keyboard focus back to the control
// that opened the last one.
import QtQuick
import Pellowmar.Model
import Pellowmar.Ui

FocusScope {
    id: home
    objectName: "homePage"

    required property var appModel

    readonly property var draft: appModel.draft
    readonly property var layout: Home.page(width, steps.height)
    readonly property var presets: Home.presets()
    readonly property bool customGrid: draft.rows > 0 && !Home.isPreset(draft.rows, draft.columns)
    // The control that opened the current dialog: {kind: "slot", slot: n},
    // {kind: "performer"} or {kind: "custom"}; null for none.
    property var returnFocus: null

    function focusControl(control) {
        if (!control)
            return
        if (control.kind === "slot")
            slotGridLoader.item && slotGridLoader.item.focusSlot(control.slot)
        else if (control.kind === "performer")
            performerButton.forceActiveFocus()
        else if (control.kind === "custom")
            customButton.forceActiveFocus()
    }

    Connections {
        target: home.appModel
        function onDialogChanged() {
            switch (home.appModel.dialog) {
            case App.AppDialog.Performers:
                home.returnFocus = {kind: "performer"}
                break
            case App.AppDialog.Scenes:
                home.returnFocus = {kind: "slot", slot: home.appModel.pickerSlot}
                break
            case App.AppDialog.Layouts:
                home.returnFocus = {kind: "custom"}
                break
            case App.AppDialog.ClearData:
                break
            default: {
                const control = home.returnFocus
                Qt.callLater(() => home.focusControl(control))
            }
            }
        }
    }

    Item {
        id: steps
        width: parent.width
        height: parent.height - actionBar.height
        enabled: !home.appModel.busy

        // Left column: steps 1 and 2.
        Item {
            id: left
            objectName: "leftColumn"
            width: home.layout.leftWidth
            height: parent.height

            Column {
                id: leftStack
                x: home.layout.padding
                y: home.layout.padding
                width: parent.width - 2 * home.layout.padding
                height: parent.height - 2 * home.layout.padding
                spacing: home.layout.sectionSpacing

                // Step 1: the performer.
                Column {
                    id: performerSection
                    objectName: "performerSection"
                    width: parent.width
                    height: home.layout.performerSectionHeight
                    spacing: 12
                    Item {
                        width: parent.width
                        height: home.layout.headingHeight
                        StepHeading {
                            anchors.verticalCenter: parent.verticalCenter
                            number: 1
                            maximumWidth: parent.width - performerButton.width - 4
                            title: Texts.text("选出演", Environment.language)
                            size: 13
                        }
                        CustomButton {
                            id: performerButton
                            objectName: "performerButton"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            appModel: home.appModel
                            performer: true
                        }
                    }
                    PerformerCard {
                        objectName: "performerCard"
                        width: parent.width
                        height: parent.height - home.layout.headingHeight - 12
                        appModel: home.appModel
                    }
                }

                // Step 2: the layout.
                Column {
                    id: layoutSection
                    objectName: "layoutSection"
                    width: parent.width
                    height: parent.height - performerSection.height - home.layout.sectionSpacing
                    spacing: home.layout.layoutSpacing
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: Colors.graphite
                    }
                    Item {
                        width: parent.width
                        height: home.layout.headingHeight
                        StepHeading {
                            anchors.verticalCenter: parent.verticalCenter
                            number: 2
                            maximumWidth: parent.width - customButton.width - 4
                            title: Texts.text("选排列", Environment.language)
                            size: 13
                        }
                        CustomButton {
                            id: customButton
                            objectName: "customButton"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            appModel: home.appModel
                            performer: false
                        }
                    }
                    Grid {
                        id: presetCards
                        objectName: "presetCards"
                        readonly property real cardWidth: (width - home.layout.cardGap) / 2
                        readonly property real cardHeight: (height - home.layout.cardGap) / 2
                        width: parent.width
                        height: layoutSection.height - 1 - home.layout.headingHeight - 2 * layoutSection.spacing
                            - (caption.visible ? caption.height + layoutSection.spacing : 0)
                        columns: 2
                        spacing: home.layout.cardGap
                        Accessible.role: Accessible.Grouping
                        Accessible.name: Texts.text("预设排列", Environment.language)
                        Repeater {
                            model: home.presets
                            LayoutCard {
                                required property var modelData
                                required property int index
                                objectName: "preset" + index
                                width: presetCards.cardWidth
                                height: presetCards.cardHeight
                                appModel: home.appModel
                                rows: modelData.rows
                                columns: modelData.columns
                                label: Texts.chooseLayout(modelData.rows, modelData.columns, Environment.language)
                                enabled: (home.appModel.revision,
                                    home.appModel.performerSupports(home.draft.performer, modelData.rows, modelData.columns))
                            }
                        }
                    }
                    // The custom grid in use; digits, not localised.
                    KitText {
                        id: caption
                        objectName: "customCaption"
                        visible: home.customGrid
                        width: parent.width
                        horizontalAlignment: Text.AlignRight
                        text: home.draft.rows + " × " + home.draft.columns
                        size: 11
                        color: Colors.inkMuted
                    }
                }
            }
        }

        Rectangle {
            id: rule
            anchors.left: left.right
            width: 1
            height: parent.height
            color: Colors.graphite
        }

        // Right column: step 3.
        Item {
            id: right
            objectName: "rightColumn"
            anchors.left: rule.right
            anchors.right: parent.right
            height: parent.height

            DotPaper {
                anchors.fill: parent
            }

            Column {
                x: home.layout.padding
                y: home.layout.rightTopPadding
                width: parent.width - 2 * home.layout.padding
                height: parent.height - home.layout.rightTopPadding - home.layout.rightBottomPadding
                spacing: 12

                Item {
                    width: parent.width
                    height: home.layout.headingHeight
                    StepHeading {
                        id: stepThree
                        anchors.verticalCenter: parent.verticalCenter
                        number: 3
                        title: Texts.text("填充场景", Environment.language)
                        size: home.layout.stepThreeSize
                    }
                    KitText {
                        objectName: "filledCount"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, parent.width - stepThree.width - 4)
                        truncates: true
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignRight
                        text: (home.appModel.revision, home.appModel.filledLabel(
                            home.draft.rows * home.draft.columns - home.draft.emptyCount,
                            home.draft.rows * home.draft.columns))
                        size: home.layout.countSize
                    }
                }

                Item {
                    id: gridArea
                    width: parent.width
                    height: parent.height - home.layout.headingHeight - 12
                    readonly property bool showsGrid: home.appModel.sceneFilesReady
                        && home.appModel.dialog !== App.AppDialog.Performers

                    Loader {
                        id: slotGridLoader
                        anchors.fill: parent
                        active: gridArea.showsGrid
                        sourceComponent: SlotGrid {
                            appModel: home.appModel
                        }
                    }
                    Loader {
                        anchors.fill: parent
                        active: !gridArea.showsGrid
                        sourceComponent: ScenePreparation {
                            appModel: home.appModel
                        }
                    }
                }
            }
        }
    }

    ActionBar {
        id: actionBar
        anchors.bottom: parent.bottom
        width: parent.width
        appModel: home.appModel
    }
}
