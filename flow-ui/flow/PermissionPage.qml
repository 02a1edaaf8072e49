// PermissionPage: why the app reads the screen, whether it may, and the steps
// to get there; "继续" continues the pending run. On X11 reading the screen
// needs no grant, so the model never shows this page there; it stays for a
// session where reading fails.
import QtQuick
import Pellowmar.Model
import Pellowmar.Ui
import Pellowmar.FlowUi

Item {
    id: page
    objectName: "permissionPage"

    required property var appModel

    implicitHeight: column.implicitHeight + 60

    Column {
        id: column
        x: 30
        y: 30
        width: parent.width - 60

        FeatureIcon { symbol: "lock" }
        Item { width: 1; height: 18 }
        FlowHeading {
            width: parent.width
            text: Texts.text("让出演找到小世界", Environment.language)
        }
        Item { width: 1; height: 12 }
        FlowText {
            width: parent.width
            text: Texts.text("pellowmar 读取屏幕画面，用于识别桌面小组件的位置。", Environment.language)
        }
        Item { width: 1; height: 22 }
        Rectangle {
            width: parent.width
            height: row.implicitHeight + 34
            color: Colors.paper
            border.width: 1
            border.color: Colors.graphite
            PermissionRow {
                id: row
                x: 17
                width: parent.width - 34
                anchors.verticalCenter: parent.verticalCenter
                appModel: page.appModel
            }
        }
        Item { width: 1; height: 10; visible: !page.appModel.permission }
        PermissionGuide {
            width: parent.width
            visible: !page.appModel.permission
            compact: false
        }
        Item { width: 1; height: 18 }
        Column {
            width: parent.width
            spacing: 7
            KitText {
                size: 12
                weight: "medium"
                text: Texts.text("只在这台电脑上处理", Environment.language)
            }
            KitText {
                width: parent.width
                wrapMode: Text.Wrap
                size: 11
                color: Colors.inkMuted
                text: Texts.text("不上传画面，不保存录像，不采集系统音频。", Environment.language)
            }
        }
        Item { width: 1; height: 13; visible: deniedNote.visible }
        KitText {
            id: deniedNote
            objectName: "permissionDenied"
            width: parent.width
            wrapMode: Text.Wrap
            visible: page.appModel.permissionDenied && !page.appModel.permission
            size: 11
            color: Colors.accentDeep
            text: Texts.text("还未获得权限，搭配已经保留。", Environment.language) + " "
                + Texts.text("在 X11 会话中重新打开 pellowmar 即可。", Environment.language)
        }
        Item { width: 1; height: 27 }
        Item {
            width: parent.width
            height: buttons.height
            Row {
                id: buttons
                anchors.right: parent.right
                spacing: 9
                Pill {
                    objectName: "permissionLater"
                    title: Texts.text("稍后设置", Environment.language)
                    kind: "text"
                    onActivated: page.appModel.openPage(App.AppPage.Desktop)
                }
                Pill {
                    objectName: "permissionContinue"
                    title: Texts.text("继续", Environment.language)
                    kind: page.appModel.permission ? "primary" : "standard"
                    tone: "confirm"
                    onActivated: page.appModel.continueAfterPermission()
                }
            }
        }
    }
}
