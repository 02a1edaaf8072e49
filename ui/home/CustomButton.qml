// CustomButton: the small bordered button at the end of the step 1 and step 2
// headings, "自定义 ↗". With `performer` it opens the performer picker; else
// it opens the custom layouts dialog (closing the frequency menu), but not
// while the model is busy. The step 2 button turns accent while the draft's
// grid is not a preset.
import QtQuick
import Pellowmar.Model
import Pellowmar.Ui

ClickButton {
    id: button

    required property var appModel
    property bool performer: true

    readonly property bool customInUse: !performer && !Home.isPreset(appModel.draft.rows, appModel.draft.columns)

    tone: "tap"
    accessibleName: performer ? Texts.text("选择出演", Environment.language) : Texts.text("自定义 ↗", Environment.language)
    toolTip: performer ? Texts.text("选择出演", Environment.language) : Texts.text("自定义排列", Environment.language)
    onActivated: {
        if (performer) {
            appModel.openPerformerPicker()
        } else if (!appModel.busy) {
            appModel.frequencyMenu = false
            appModel.dialog = App.AppDialog.Layouts
        }
    }

    Rectangle {
        implicitWidth: label.implicitWidth + 14
        implicitHeight: label.implicitHeight + 10
        color: button.hovered ? Colors.accentWash : Colors.paper
        border.width: 1
        border.color: Colors.graphite
        KitText {
            id: label
            anchors.centerIn: parent
            text: Texts.text("自定义 ↗", Environment.language)
            size: 11
            color: button.customInUse ? Colors.accentDeep : Colors.ink
            Accessible.ignored: true
        }
    }
}
