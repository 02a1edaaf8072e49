// FrequencyMenu: the drop-down list of the rests between rounds, 280 points
// wide, hanging from the toolbar under the frequency control. One row per
// frequency: a checkmark (kept invisible on the other rows so labels line
// up), the label and a description. A row sets the model's frequency (which
// closes the menu). Up and Down move the focus with wrap-around, Home and End
// jump to the ends, Space chooses. Focus starts on the current frequency.
import QtQuick
import Pellowmar.Model
import Pellowmar.Ui

FocusScope {
    id: menu
    objectName: "frequencyMenu"

    required property var appModel
    // The focused frequency (an App.Frequency value), -1 for none.
    property int focusedFrequency: -1

    function moveFocus(key) {
        focusedFrequency = WindowLayout.frequencyFocus(key, focusedFrequency, appModel.frequency)
        rows.itemAt(focusedFrequency).forceActiveFocus()
    }

    width: 280
    implicitHeight: column.implicitHeight + 18
    Component.onCompleted: {
        focusedFrequency = appModel.frequency
        rows.itemAt(focusedFrequency).forceActiveFocus()
    }

    Accessible.role: Accessible.List
    Accessible.name: Texts.text("演出频率", Environment.language)

    Keys.onPressed: (event) => {
        const keys = {[Qt.Key_Up]: "up", [Qt.Key_Down]: "down", [Qt.Key_Home]: "home", [Qt.Key_End]: "end"}
        const key = keys[event.key]
        if (key === undefined) {
            event.accepted = false
            return
        }
        menu.moveFocus(key)
        event.accepted = true
    }

    Rectangle {
        x: 5
        y: 5
        width: parent.width
        height: parent.height
        color: Colors.shadow
    }
    Rectangle {
        anchors.fill: parent
        color: Colors.paper
    }
    CursorArea {
        anchors.fill: parent
        kind: ""
        MouseArea {
            anchors.fill: parent
        }
    }

    Column {
        id: column
        x: 9
        y: 9
        width: parent.width - 18

        KitText {
            x: 9
            topPadding: 5
            bottomPadding: 8
            width: parent.width - 18
            text: Texts.text("演出频率", Environment.language)
            size: 11
            color: Colors.inkMuted
        }
        Repeater {
            id: rows
            model: [App.Frequency.Loop, App.Frequency.OneMinute, App.Frequency.FiveMinutes, App.Frequency.FifteenMinutes]
            delegate: ClickButton {
                id: row
                objectName: "frequencyRow" + modelData
                required property int modelData
                readonly property bool current: modelData === menu.appModel.frequency
                width: column.width
                tone: "select"
                accessibleName: Texts.frequencyLabel(modelData, Environment.language)
                Accessible.selected: current
                onActivated: menu.appModel.setFrequency(modelData)
                onActiveFocusChanged: if (activeFocus) menu.focusedFrequency = modelData

                Rectangle {
                    implicitWidth: column.width
                    implicitHeight: rowContent.implicitHeight + 24
                    color: row.current || row.hovered || row.activeFocus ? Colors.accentWash : "transparent"
                    Row {
                        id: rowContent
                        x: 8
                        y: 12
                        spacing: 8
                        Item {
                            width: 18
                            height: lines.height
                            SymbolIcon {
                                anchors.centerIn: parent
                                symbol: "checkmark"
                                pointSize: 12
                                weight: "semibold"
                                color: Colors.accentDeep
                                opacity: row.current ? 1 : 0
                            }
                        }
                        Column {
                            id: lines
                            spacing: 4
                            KitText {
                                text: Texts.frequencyLabel(row.modelData, Environment.language)
                                size: 13
                                Accessible.ignored: true
                            }
                            KitText {
                                text: Texts.frequencyDescription(row.modelData, Environment.language)
                                size: 10
                                color: Colors.inkMuted
                                Accessible.ignored: true
                            }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: Colors.graphite
    }
}
