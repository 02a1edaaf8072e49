// CurrentSelection: the last item of the picker's sidebar: "当前选择", the
// portrait of the pending pick (or of the draft's performer when nothing is
// picked) and its name. A performer the content cannot play shows the
// warning symbol instead of its portrait. One accessibility element.
import QtQuick
import Pellowmar.Ui

Item {
    id: selection
    objectName: "currentSelection"

    required property var appModel

    readonly property var shown: appModel.pickerPerformer !== undefined ? appModel.pickerPerformer
        : appModel.currentPerformer
    readonly property bool playable: !!shown && appModel.performers.some(p => p.id === shown.id)
    readonly property string name: shown ? Texts.text(shown.name, Environment.language) : ""

    implicitHeight: 20 + 1 + stack.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: Texts.text("当前选择", Environment.language)
    Accessible.description: name

    Rectangle {
        y: 10
        width: parent.width
        height: 1
        color: Colors.rule
    }
    Column {
        id: stack
        y: 21
        width: parent.width
        spacing: 6

        KitText {
            x: 6
            width: parent.width - 12
            text: Texts.text("当前选择", Environment.language)
            size: 9
            color: Colors.inkMuted
            Accessible.ignored: true
        }
        Item {
            width: parent.width
            height: 68
            PerformerPickerPortrait {
                objectName: "selectionPortrait"
                appModel: selection.appModel
                visible: selection.playable
                anchors.centerIn: parent
                width: 64
                height: 64
                performer: selection.playable ? selection.shown : null
            }
            SymbolIcon {
                visible: !selection.playable
                anchors.centerIn: parent
                symbol: "person.crop.square.badge.exclamationmark"
                pointSize: 38
                color: Colors.inkMuted
                Accessible.ignored: true
            }
        }
        KitText {
            objectName: "selectionName"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: selection.name
            size: 12
            wrapMode: Text.Wrap
            maximumLineCount: 2
            truncates: true
            Accessible.ignored: true
        }
    }
}
