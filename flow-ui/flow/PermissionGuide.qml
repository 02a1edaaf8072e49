// PermissionGuide: the numbered steps that lead to a session where the screen
// can be read, on a sand panel; compact in the desktop settings (no heading,
// shorter steps, tighter spacing). On Linux there is no application bundle to
// drag into a list, so the guide is the steps alone.
import QtQuick
import Pellowmar.Ui
import Pellowmar.FlowUi

Rectangle {
    id: guide
    objectName: "permissionGuide"

    property bool compact: false
    property string language: Environment.language
    readonly property real padding: compact ? 11 : 16

    implicitHeight: column.implicitHeight + 2 * padding
    color: Colors.sand

    Column {
        id: column
        x: guide.padding
        y: guide.padding
        width: guide.width - 2 * guide.padding
        spacing: guide.compact ? 6 : 10

        KitText {
            visible: !guide.compact
            size: 12
            weight: "semibold"
            text: Texts.text("开启权限后即可找到小组件", guide.language)
        }
        Column {
            width: parent.width
            spacing: guide.compact ? 4 : 8
            Repeater {
                model: FlowRules.guideSteps(guide.compact, guide.language)
                Row {
                    width: parent.width
                    spacing: 10
                    Rectangle {
                        width: 18
                        height: 18
                        color: "transparent"
                        border.width: 1
                        border.color: Colors.accent
                        Accessible.ignored: true
                        KitText {
                            anchors.centerIn: parent
                            size: 11
                            weight: "semibold"
                            color: Colors.accentDeep
                            text: String(index + 1)
                        }
                    }
                    KitText {
                        objectName: "guideStep" + index
                        width: parent.width - 28
                        y: 1
                        size: 11
                        wrapMode: Text.Wrap
                        lineHeightMode: Text.FixedHeight
                        lineHeight: 14 + 4
                        text: modelData
                    }
                }
            }
        }
    }
}
