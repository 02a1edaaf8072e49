// HelpPage: the common questions, each opening and closing its answer in
// place (any number open at once; the answers can be selected and copied),
// and a footer back to the settings. Which answers are open lives only as
// long as the page.
import QtQuick
import Pellowmar.Model
import Pellowmar.Ui
import Pellowmar.FlowUi

Flickable {
    id: help
    objectName: "helpPage"

    property var appModel
    property var open: []

    readonly property var questions: SettingsRules.helpQuestions(Environment.language)

    function toggle(index) {
        const list = open.slice()
        const at = list.indexOf(index)
        if (at >= 0)
            list.splice(at, 1)
        else
            list.push(index)
        open = list
    }

    contentWidth: width
    contentHeight: column.implicitHeight + 52
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        x: 30
        y: 26
        width: help.width - 60

        KitText {
            width: parent.width
            bottomPadding: 23
            size: 20
            weight: "semibold"
            tracking: -0.5
            text: Texts.text("需要一点帮助？", Environment.language)
            Accessible.role: Accessible.Heading
        }
        Repeater {
            model: help.questions
            Item {
                id: entry
                readonly property bool expanded: help.open.indexOf(index) >= 0
                width: column.width
                height: entryColumn.implicitHeight + 28
                Column {
                    id: entryColumn
                    y: 14
                    width: parent.width
                    ClickButton {
                        objectName: "question" + index
                        width: parent.width
                        accessibleName: modelData.question
                        Accessible.description: Texts.text(entry.expanded ? "已展开" : "已收起", Environment.language)
                        onActivated: help.toggle(index)
                        Item {
                            implicitHeight: questionText.implicitHeight
                            SymbolIcon {
                                id: triangle
                                width: 10
                                height: 10
                                anchors.verticalCenter: parent.verticalCenter
                                symbol: "triangle.fill"
                                pointSize: 6
                                color: Colors.ink
                                rotation: entry.expanded ? 180 : 90
                            }
                            KitText {
                                id: questionText
                                anchors.left: triangle.right
                                anchors.leftMargin: 7
                                anchors.right: parent.right
                                wrapMode: Text.Wrap
                                size: 13
                                text: modelData.question
                                Accessible.ignored: true
                            }
                        }
                    }
                    KitSelectableText {
                        objectName: "answer" + index
                        visible: entry.expanded
                        x: 17
                        width: parent.width - 17
                        height: visible ? implicitHeight : 0
                        topPadding: 10
                        size: 12
                        lineSpacing: 9
                        color: Colors.inkMuted
                        text: modelData.answer
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Colors.graphite
                }
            }
        }
        Item {
            width: parent.width
            height: back.height + 28
            KitText {
                anchors.verticalCenter: back.verticalCenter
                width: parent.width - back.width - 15
                wrapMode: Text.Wrap
                size: 11
                color: Colors.inkMuted
                text: Texts.text("出演可以走过每一个小世界。", Environment.language)
            }
            Pill {
                id: back
                objectName: "backToSettings"
                y: 28
                anchors.right: parent.right
                title: Texts.text("返回设置", Environment.language)
                onActivated: help.appModel.openPage(App.AppPage.Settings)
            }
        }
    }
}
