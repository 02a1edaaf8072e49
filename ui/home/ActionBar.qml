// ActionBar: the strip along the bottom of the home page: where the
// arrangement stands, in one or two short lines, and its two commands: undo
// the unapplied changes, and apply the draft to the desktop (Ctrl+Return).
// Everything is read from the model at each change.
import QtQuick
import Pellowmar.Ui

Column {
    id: bar
    objectName: "actionBar"

    required property var appModel

    readonly property bool review: Home.showsLayoutReview(appModel, appModel.revision)

    Rectangle {
        width: parent.width
        height: 1
        color: Colors.graphite
    }
    Rectangle {
        width: parent.width
        height: 63
        color: Colors.paper

        // The status block.
        Column {
            id: status
            objectName: "actionStatus"
            anchors.left: parent.left
            anchors.leftMargin: 22
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 44 - buttons.width - 12
            spacing: 3
            Accessible.role: Accessible.StaticText
            Accessible.name: bar.review ? reviewTitle.text + " " + reviewHint.text : statusText.text

            KitText {
                id: reviewTitle
                visible: bar.review
                width: parent.width
                text: Texts.text("排列已更改，演出已暂停", Environment.language)
                size: 11
                weight: "semibold"
                color: Colors.accentDeep
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }
            KitText {
                id: reviewHint
                visible: bar.review
                width: parent.width
                text: bar.appModel.applyHint
                size: 10
                color: Colors.inkMuted
                wrapMode: Text.Wrap
                maximumLineCount: 2
                truncates: true
                Accessible.ignored: true
            }
            KitText {
                id: statusText
                objectName: "statusText"
                visible: !bar.review
                width: parent.width
                text: Home.statusText(bar.appModel, bar.appModel.revision)
                size: 11
                color: Colors.inkMuted
                wrapMode: Text.Wrap
                maximumLineCount: 2
                truncates: true
                Accessible.ignored: true
            }
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 22
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Pill {
                id: undo
                objectName: "undoButton"
                title: Texts.text("撤销", Environment.language)
                enabled: !bar.appModel.busy && bar.appModel.hasUnappliedChanges
                onActivated: bar.appModel.revertDraft()
            }
            Pill {
                id: apply
                objectName: "applyButton"
                title: Home.applyTitle(bar.appModel, bar.appModel.revision)
                kind: "primary"
                tone: "confirm"
                minWidth: 90
                arrow: true
                enabled: bar.appModel.canApply
                onActivated: bar.appModel.apply()
            }
        }
    }

    Shortcut {
        sequence: "Ctrl+Return"
        enabled: apply.enabled
        onActivated: apply.trigger()
    }
}
