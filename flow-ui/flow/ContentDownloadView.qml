// ContentDownloadView: the window's content while the first content version
// downloads: the wordmark, then the progress bar, or the failure with "退出"
// and "重试". `download` is the app's ContentDownload; `brandFolder` the
// folder of the brand pictures (no wordmark when a picture is missing);
// `language` the interface language's code; `quit` ends the app.
import QtQuick
import Pellowmar.Ui
import Pellowmar.FlowUi

Rectangle {
    id: screen
    objectName: "contentDownload"

    property ContentDownload download
    property url brandFolder
    property string language: "zh-Hans"
    property var quit: null

    readonly property bool japanese: language === "ja"
    readonly property bool failed: download ? download.failed : false
    readonly property real fraction: download ? download.fraction : 0

    color: Colors.paper

    Binding { target: Environment; property: "language"; value: screen.language }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 420)
        spacing: 22

        Image {
            id: wordmark
            objectName: "downloadWordmark"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 220
            height: 70
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            source: screen.brandFolder.toString().length > 0
                ? screen.brandFolder + (screen.japanese ? "/wordmark-ja.png" : "/wordmark.png") : ""
            visible: status === Image.Ready
            Accessible.role: Accessible.Graphic
            Accessible.name: FlowRules.productName(screen.language)
        }

        // Downloading.
        KitText {
            objectName: "downloadTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !screen.failed
            size: 13
            text: Texts.text("正在准备场景与出演…", screen.language)
        }
        Rectangle {
            id: bar
            objectName: "downloadBar"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !screen.failed
            width: 280
            height: 8
            color: Colors.sand
            Accessible.role: Accessible.ProgressBar
            Accessible.name: Texts.text("正在准备场景与出演…", screen.language)
            Accessible.description: FlowRules.percent(screen.fraction)
            Rectangle {
                objectName: "downloadFill"
                height: parent.height
                width: FlowRules.barFill(screen.fraction)
                color: Colors.accent
                Behavior on width {
                    enabled: !Environment.reduceMotion
                    NumberAnimation { duration: 200; easing.type: Easing.OutQuad }
                }
            }
            Rectangle {
                anchors.fill: parent
                color: "transparent"
                border.width: 1
                border.color: Colors.graphite
            }
        }

        // Failed.
        KitText {
            objectName: "downloadFailedTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: screen.failed
            size: 13
            weight: "semibold"
            text: Texts.text("暂时无法下载场景与出演", screen.language)
        }
        KitText {
            objectName: "downloadMessage"
            visible: screen.failed
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            size: 11
            color: Colors.inkMuted
            text: screen.download ? screen.download.message : ""
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: screen.failed
            spacing: 12
            Pill {
                objectName: "downloadQuit"
                title: Texts.text("退出", screen.language)
                onActivated: if (typeof screen.quit === "function") screen.quit()
            }
            Pill {
                objectName: "downloadRetry"
                title: Texts.text("重试", screen.language)
                kind: "primary"
                minWidth: 96
                onActivated: screen.download.begin()
            }
        }
    }
}
