// AppUpdateSettings: the panel of the settings' updates category: the app's
// version under "App 更新" with the restart button, the check pill or the
// local-build text at its end; the status row of a distribution build (with
// the progress indicator while it works, the update's version and the time of
// the last check) or the local-build note; and the last error. `updater` is
// the model's `appUpdater` (by default that of `appModel`).
import QtQuick
import Pellowmar.Ui
import Pellowmar.Update

Rectangle {
    id: panel
    objectName: "appUpdateSettings"

    property var appModel
    property var updater: appModel ? appModel.appUpdater : null
    readonly property var state: view.state

    width: parent ? parent.width : implicitWidth
    implicitWidth: 420
    implicitHeight: stack.implicitHeight + 32
    color: Colors.paper
    border.width: 1
    border.color: Colors.graphite

    AppUpdateViewModel {
        id: view
        updater: panel.updater
        language: Environment.language
    }

    Column {
        id: stack
        x: 16
        y: 16
        width: panel.width - 32
        spacing: 8

        // The header.
        Item {
            width: parent.width
            height: Math.max(heading.implicitHeight, accessory.height)
            Column {
                id: heading
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - accessory.width - 8 - 12
                spacing: 4
                KitText {
                    width: parent.width
                    text: panel.state.title
                    size: 13
                    wrapMode: Text.Wrap
                }
                KitText {
                    objectName: "displayVersion"
                    width: parent.width
                    text: panel.state.displayVersion
                    size: 11
                    color: Colors.inkMuted
                    wrapMode: Text.Wrap
                }
            }
            Item {
                id: accessory
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: children[panel.accessoryIndex].implicitWidth
                height: children[panel.accessoryIndex].implicitHeight

                RestartUpdateButton {
                    visible: panel.state.accessory === "restartButton"
                    anchors.right: parent.right
                    onActivated: view.installReadyUpdate()
                }
                Pill {
                    objectName: "checkForUpdates"
                    visible: panel.state.accessory === "checkPill"
                    anchors.right: parent.right
                    title: panel.state.accessoryText
                    compact: true
                    enabled: panel.state.checkEnabled
                    onActivated: view.checkForUpdates()
                }
                KitText {
                    objectName: "localUpdates"
                    visible: panel.state.accessory === "localText"
                    anchors.right: parent.right
                    text: panel.state.accessoryText
                    size: 11
                    color: Colors.inkMuted
                }
            }
        }

        // The status row, or the local-build note.
        Item {
            objectName: "statusRow"
            visible: panel.state.showsStatusRow
            width: parent.width
            height: Math.max(status.implicitHeight, lastCheck.implicitHeight)
            Row {
                id: status
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                ActivityIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: panel.state.showsProgress
                    width: 12
                    height: 12
                }
                KitText {
                    objectName: "statusText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: panel.state.statusText
                    size: 11
                }
                KitText {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text !== ""
                    text: panel.state.statusVersion
                    size: 11
                    color: Colors.inkMuted
                }
            }
            KitText {
                id: lastCheck
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                text: panel.state.lastCheckText
                size: 11
                color: Colors.inkMuted
            }
        }
        KitText {
            objectName: "localNote"
            visible: panel.state.localNote !== ""
            width: parent.width
            text: panel.state.localNote
            size: 11
            color: Colors.inkMuted
            wrapMode: Text.Wrap
        }

        KitText {
            objectName: "updateError"
            visible: text !== ""
            width: parent.width
            text: panel.state.error
            size: 11
            color: Colors.accentDeep
            wrapMode: Text.Wrap
        }
    }

    readonly property int accessoryIndex: state.accessory === "restartButton" ? 0
        : state.accessory === "checkPill" ? 1 : 2
}
