// ClearDataDialog: confirms removing downloaded content: everything (the app
// then quits and downloads what it needs at the next start) or one
// performer's animation (quitting only when that performer is in use). Says
// how much is freed and what stays; keyboard focus starts on "取消".
import QtQuick
import Pellowmar.Ui
import Pellowmar.FlowUi

FocusScope {
    id: dialog
    objectName: "clearDataDialog"

    // Set by the dialog layer right after the dialog is made.
    property var appModel
    readonly property var texts: appModel ? SettingsRules.clearData(appModel, appModel.revision)
        : ({ title: "", message: "", size: "", consequence: "", keptNote: "", confirmTitle: "", quits: false })

    implicitHeight: column.implicitHeight

    Component.onCompleted: Qt.callLater(() => cancel.forceActiveFocus())

    Column {
        id: column
        width: parent.width

        DialogHeader {
            width: parent.width
            appModel: dialog.appModel || null
            title: dialog.texts.title
        }
        Column {
            x: 20
            width: parent.width - 40
            topPadding: 20
            bottomPadding: 20
            spacing: 14
            KitText {
                objectName: "clearDataMessage"
                width: parent.width
                wrapMode: Text.Wrap
                size: 12
                lineHeightMode: Text.FixedHeight
                lineHeight: 16 + 5
                text: dialog.texts.message
            }
            KitText {
                objectName: "clearDataSize"
                visible: dialog.texts.size.length > 0
                size: 24
                weight: "semibold"
                text: dialog.texts.size
            }
            KitText {
                objectName: "clearDataConsequence"
                width: parent.width
                wrapMode: Text.Wrap
                size: 12
                lineHeightMode: Text.FixedHeight
                lineHeight: 16 + 5
                text: dialog.texts.consequence
            }
            KitText {
                objectName: "clearDataKept"
                visible: dialog.texts.keptNote.length > 0
                width: parent.width
                wrapMode: Text.Wrap
                size: 12
                color: Colors.inkMuted
                lineHeightMode: Text.FixedHeight
                lineHeight: 16 + 5
                text: dialog.texts.keptNote
            }
        }
        Item {
            width: parent.width
            height: buttons.height + 20
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.rightMargin: 20
                spacing: 12
                Pill {
                    id: cancel
                    objectName: "clearDataCancel"
                    title: Texts.text("取消", Environment.language)
                    onActivated: dialog.appModel.closeDialog()
                }
                Pill {
                    objectName: "clearDataConfirm"
                    kind: "primary"
                    title: dialog.texts.confirmTitle
                    onActivated: dialog.appModel.clearLocalData()
                }
            }
        }
    }
}
