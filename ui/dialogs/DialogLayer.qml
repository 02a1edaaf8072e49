// DialogLayer: the modal layer: a dimmed backdrop over everything below and
// one panel centred on it. With `settings` it shows the settings panel (a
// header and the settings page), else the panel of the model's open dialog.
// The panel's size follows the space the layer is given (WindowLayout.panel).
// A tap on the backdrop closes the panel through the model; taps inside the
// panel never reach it. A drag from the backdrop where it covers the toolbar
// moves the window instead. Panels come from the components the root view is
// given (`views`); a missing one shows an empty panel.
import QtQuick
import Pellowmar.Model
import Pellowmar.Ui

FocusScope {
    id: layer

    required property var appModel
    property bool settings: false
    // Components of the panels of other view modules: settingsPage,
    // clearDataDialog. Each is made with `appModel` set. The performer picker,
    // the scene picker and the custom layouts are this module's own (a
    // `performerPicker` given here still takes the performer picker's place).
    property var views: ({})

    readonly property string panelKind: {
        if (settings)
            return "settings"
        switch (appModel.dialog) {
        case App.AppDialog.Performers: return "performers"
        case App.AppDialog.Scenes: return "scenes"
        case App.AppDialog.Layouts: return "layouts"
        case App.AppDialog.ClearData: return "clearData"
        }
        return ""
    }
    readonly property var panelSize: WindowLayout.panel(panelKind, width, height)
    readonly property Component panelView: {
        switch (panelKind) {
        case "performers": return views.performerPicker || performerPicker
        case "scenes": return scenePicker
        case "layouts": return customLayouts
        case "clearData": return views.clearDataDialog || null
        }
        return null
    }

    Accessible.role: Accessible.Dialog

    Component {
        id: performerPicker
        PerformerPicker {
            appModel: layer.appModel
        }
    }
    Component {
        id: scenePicker
        ScenePicker {
            appModel: layer.appModel
        }
    }
    Component {
        id: customLayouts
        CustomLayouts {
            appModel: layer.appModel
        }
    }

    // The backdrop.
    CursorArea {
        anchors.fill: parent
        kind: "point"
        Rectangle {
            anchors.fill: parent
            color: Colors.backdrop
        }
        MouseArea {
            // Where it lies over the toolbar, the window moves by a drag
            // that starts on it (the window looks for this property).
            readonly property bool dragsWindow: true
            anchors.fill: parent
            onClicked: layer.settings ? layer.appModel.leaveSecondaryPage() : layer.appModel.closeDialog()
            Accessible.ignored: true
        }
    }

    // The panel, with its hard offset shadow and border.
    Item {
        id: panel
        objectName: layer.settings ? "settingsPanel" : "dialogPanel"
        visible: layer.panelKind.length > 0
        width: layer.panelSize.width
        height: layer.panelSize.height >= 0 ? layer.panelSize.height : content.implicitHeight
        anchors.centerIn: parent

        Rectangle {
            x: 7
            y: 7
            width: parent.width
            height: parent.height
            color: Colors.shadow
        }
        Rectangle {
            anchors.fill: parent
            color: Colors.paper
        }
        // The arrow over the panel, so that the backdrop's hand does not show
        // through; it also keeps the backdrop from taking taps on the panel.
        CursorArea {
            anchors.fill: parent
            kind: ""
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
            }
        }
        FocusScope {
            id: content
            anchors.fill: parent
            focus: true
            implicitHeight: settingsColumn.visible ? settingsColumn.implicitHeight : dialogView.implicitHeight

            Column {
                id: settingsColumn
                anchors.fill: parent
                visible: layer.settings
                DialogHeader {
                    id: settingsHeader
                    width: parent.width
                    appModel: layer.appModel
                    title: Texts.text("设置", Environment.language)
                    close: () => layer.appModel.leaveSecondaryPage()
                }
                Loader {
                    width: parent.width
                    height: parent.height - settingsHeader.height
                    active: layer.settings && !!layer.views.settingsPage
                    sourceComponent: layer.views.settingsPage || null
                    onLoaded: item.appModel = layer.appModel
                }
            }
            Loader {
                id: dialogView
                anchors.fill: parent
                visible: !layer.settings
                active: !layer.settings && layer.panelView !== null
                sourceComponent: layer.panelView
                focus: true
                onLoaded: item.appModel = layer.appModel
            }
        }
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.width: 1
            border.color: Colors.graphite
        }
    }
}
