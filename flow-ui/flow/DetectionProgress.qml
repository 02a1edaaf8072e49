// DetectionProgress: the card of a counted locate run: the four detection
// steps with their counts (done in green, the active one marked, and marked
// with an exclamation when the run failed there), then one chip per widget
// identified so far with a legend.
import QtQuick
import Pellowmar.Ui
import Pellowmar.FlowUi

Rectangle {
    id: card
    objectName: "detectionProgress"

    required property var appModel
    readonly property var chips: FlowRules.chips(appModel, appModel.revision)

    height: column.implicitHeight + 32
    color: Colors.sand
    border.width: 1
    border.color: Colors.graphite

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 10

        Repeater {
            model: FlowRules.steps(card.appModel, card.appModel.revision)
            Item {
                objectName: "step" + index
                property string state: modelData.state
                width: column.width
                height: Math.max(stepTitle.implicitHeight, 14)
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.title + ", " + modelData.count
                SymbolIcon {
                    id: mark
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: modelData.symbol
                    pointSize: 12
                    color: modelData.state === "done" ? Colors.green
                        : modelData.state === "active" ? Colors.accentDeep : Colors.inkMuted
                }
                KitText {
                    id: stepTitle
                    anchors.left: mark.right
                    anchors.leftMargin: 9
                    anchors.verticalCenter: parent.verticalCenter
                    size: 11
                    text: modelData.title
                    color: modelData.state === "active" ? Colors.ink : Colors.inkMuted
                    Accessible.ignored: true
                }
                KitText {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    size: 11
                    text: modelData.count
                    color: modelData.state === "done" ? Colors.green : Colors.inkMuted
                    Accessible.ignored: true
                }
            }
        }

        Item {
            visible: card.chips.length > 0
            width: column.width
            height: visible ? chipRow.height + 3 : 0
            Flow {
                id: chipRow
                y: 3
                width: parent.width
                spacing: 5
                Repeater {
                    model: card.chips
                    Rectangle {
                        objectName: "chip" + modelData.slot
                        property string state: modelData.state
                        width: Math.max(29, number.implicitWidth + 10)
                        height: 25
                        color: modelData.state === "confirmed" ? Qt.rgba(Colors.green.r, Colors.green.g, Colors.green.b, 0.1)
                            : modelData.state === "identified" ? Colors.accentWash : Colors.sand
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.label
                        KitText {
                            id: number
                            anchors.centerIn: parent
                            size: 11
                            weight: "semibold"
                            text: modelData.number
                            color: modelData.state === "confirmed" ? Colors.green
                                : modelData.state === "identified" ? Colors.accentDeep : Colors.inkMuted
                            Accessible.ignored: true
                        }
                    }
                }
                KitText {
                    width: Math.min(implicitWidth, chipRow.width)
                    height: Math.max(25, implicitHeight)
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.Wrap
                    size: 10
                    color: Colors.inkMuted
                    text: Texts.text("浅色编号是未完成，绿色表示场景画面已确认。", Environment.language)
                }
            }
        }
    }
}
