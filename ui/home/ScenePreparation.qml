// ScenePreparation: the right column before the performer's scenes are on
// this computer: the performer's name and what the model is doing about its
// content: nothing yet (a button to load it), loading (progress, percentage,
// cancel), failed (the reason, retry) or unavailable (choose another). While a
// dialog is open and nothing loads, only the name shows.
import QtQuick
import Pellowmar.Ui

Item {
    id: strip
    objectName: "scenePreparation"

    required property var appModel

    readonly property string state: Home.preparationState(appModel, appModel.revision)
    readonly property var performer: appModel.currentPerformer

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 16

        KitText {
            objectName: "preparationTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            size: 16
            text: strip.state === "unavailable" || !strip.performer
                ? strip.appModel.draft.performer
                : Texts.text(strip.performer.name, Environment.language)
        }

        // 1. Unavailable.
        KitText {
            objectName: "unavailableNote"
            visible: strip.state === "unavailable"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            size: 13
            text: Texts.text("草稿中的出演已不可用，原选择已保留。", Environment.language)
        }
        Pill {
            visible: strip.state === "unavailable"
            anchors.horizontalCenter: parent.horizontalCenter
            title: Texts.text("选择出演", Environment.language)
            kind: "primary"
            onActivated: strip.appModel.openPerformerPicker()
        }

        // 2. Failed.
        KitText {
            visible: strip.state === "failed"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            size: 13
            text: Texts.text("暂时无法加载场景", Environment.language)
        }
        KitText {
            visible: strip.state === "failed"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            size: 11
            color: Colors.inkMuted
            text: strip.appModel.performerLoadError
        }
        Pill {
            visible: strip.state === "failed"
            anchors.horizontalCenter: parent.horizontalCenter
            title: Texts.text("重试", Environment.language)
            kind: "primary"
            onActivated: strip.appModel.loadCurrentPerformerIfNeeded()
        }

        // 3. Loading.
        KitText {
            visible: strip.state === "loading"
            anchors.horizontalCenter: parent.horizontalCenter
            size: 13
            text: Texts.text("正在加载场景…", Environment.language)
        }
        Rectangle {
            objectName: "progressBar"
            visible: strip.state === "loading"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 240
            height: 4
            color: Colors.rule
            Accessible.role: Accessible.ProgressBar
            Accessible.name: Texts.text("正在加载场景…", Environment.language)
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, strip.appModel.performerProgress))
                height: parent.height
                color: Colors.accent
            }
        }
        KitText {
            objectName: "progressPercent"
            visible: strip.state === "loading"
            anchors.horizontalCenter: parent.horizontalCenter
            size: 10
            color: Colors.inkMuted
            text: Home.percent(strip.appModel.performerProgress)
        }
        Pill {
            visible: strip.state === "loading"
            anchors.horizontalCenter: parent.horizontalCenter
            title: Texts.text("取消加载", Environment.language)
            compact: true
            onActivated: strip.appModel.cancelPerformerLoad()
        }

        // 4. Nothing loaded yet.
        Pill {
            objectName: "loadScenes"
            visible: strip.state === "idle"
            anchors.horizontalCenter: parent.horizontalCenter
            title: Texts.text("加载场景", Environment.language)
            kind: "primary"
            onActivated: strip.appModel.loadCurrentPerformerIfNeeded()
        }
    }
}
