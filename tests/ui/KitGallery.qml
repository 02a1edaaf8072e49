// The kit's controls side by side, for the render program's picture.
import QtQuick
import Pellowmar.Model
import Pellowmar.Ui

Rectangle {
    id: gallery
    property var appModel
    color: Colors.paper

    Column {
        x: 20
        y: 20
        spacing: 16

        Row {
            spacing: 12
            Pill { title: Texts.text("应用", Environment.language); kind: "primary" }
            Pill { title: Texts.text("设置", Environment.language) }
            Pill { title: Texts.text("帮助", Environment.language); kind: "text" }
            Pill { title: Texts.text("返回", Environment.language); compact: true }
            Pill { title: Texts.text("帮助", Environment.language); arrow: true }
            Pill { title: Texts.text("关闭", Environment.language); enabled: false }
        }
        Row {
            spacing: 12
            Pill { title: Texts.text("结束后立即开始下一轮", Environment.language); wrapTitle: true; width: 150 }
            Pill { title: Texts.text("结束后立即开始下一轮", Environment.language); fullWidth: false; minWidth: 260 }
        }
        Row {
            spacing: 18
            TextLink { title: Texts.text("帮助", Environment.language) }
            TextLink { title: Texts.text("返回", Environment.language); muted: true }
            TextLink { title: Texts.text("设置", Environment.language); emphasized: true }
            SwitchToggle { isOn: true; label: "on" }
            SwitchToggle { isOn: false; label: "off" }
            SwitchToggle { isOn: true; label: "disabled"; enabled: false }
        }
        Row {
            spacing: 24
            StepHeading { number: 1; title: Texts.text("桌面布置", Environment.language); size: 14 }
            StepHeading { number: 12; title: "layout"; size: 12 }
        }
        Row {
            spacing: 4
            IconButton { symbol: "xmark"; label: "x" }
            IconButton { symbol: "chevron.left"; label: "back" }
            IconButton { symbol: "gearshape"; label: "gear"; size: 18 }
            StudioMenu {
                width: 180
                label: "language"
                options: [{id: "en", title: "English"}, {id: "ja", title: "日本語"}]
                selection: "ja"
            }
            StudioMenu {
                width: 120
                enabled: false
                label: "disabled"
                options: [{id: "en", title: "English"}]
                selection: "en"
            }
        }
        Grid {
            columns: 9
            spacing: 10
            Repeater {
                model: Icons.names
                delegate: Column {
                    required property string modelData
                    spacing: 2
                    width: 70
                    SymbolIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        symbol: modelData
                        pointSize: 22
                        color: Colors.ink
                    }
                    KitText {
                        width: parent.width
                        text: modelData
                        size: 7
                        color: Colors.inkMuted
                        horizontalAlignment: Text.AlignHCenter
                        truncates: true
                        elide: Text.ElideMiddle
                    }
                }
            }
        }
        DialogHeader {
            width: 560
            appModel: gallery.appModel
            title: Texts.text("设置", Environment.language)
            subtitle: Texts.text("结束后立即开始下一轮", Environment.language)
            inlineDetail: "12"
        }
    }
}
