// RootView: the content of the main window, built once over the model. It
// lays out the toolbar, the page of the model's `page`, the settings panel,
// the open dialog and the frequency menu, and sets what every view relies on:
// the interface language, reduced motion and the click sounds (Environment,
// Clicks). It keeps no state of its own. While local data is being cleared no
// control of the window reacts.
//
// The home page, its two dialogs and the performer picker are this module's
// own; pages and panels of other view modules come in `views` (Components,
// each made with `appModel` set): helpPage, flowPage, settingsPage,
// clearDataDialog, updateCard (and performerPicker, which replaces this
// module's picker when given).
import QtQuick
import Pellowmar.Model
import Pellowmar.Ui

Item {
    id: root

    required property var appModel
    property OverlayFrames frames: OverlayFrames {}
    property var views: ({})

    readonly property real toolbarHeight: WindowLayout.toolbarHeight(height)
    readonly property bool showsSettingsPanel: appModel.page === App.AppPage.Settings
        || appModel.page === App.AppPage.Account
    readonly property bool dialogOpen: appModel.dialog !== undefined
    readonly property bool menuShown: appModel.frequencyMenu && appModel.page === App.AppPage.Desktop

    Binding { target: Environment; property: "language"; value: root.appModel.language }
    Binding { target: Environment; property: "reduceMotion"; value: root.appModel.reduceMotion }
    Binding { target: Clicks; property: "model"; value: root.appModel }

    Component {
        id: homePage
        HomePage {
            appModel: root.appModel
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Colors.paper
    }

    Item {
        id: content
        anchors.fill: parent
        enabled: !root.appModel.clearingData

        // 1. The page column.
        Column {
            anchors.fill: parent
            AppToolbar {
                width: parent.width
                height: root.toolbarHeight
                appModel: root.appModel
                frames: root.frames
                updateCard: root.views.updateCard || null
            }
            Rectangle {
                width: parent.width
                height: 1
                color: Colors.graphite
            }
            Loader {
                id: page
                objectName: "page"
                width: parent.width
                height: parent.height - root.toolbarHeight - 1
                enabled: !root.dialogOpen && !root.showsSettingsPanel
                Accessible.ignored: !enabled
                sourceComponent: {
                    switch (root.appModel.page) {
                    case App.AppPage.Desktop:
                    case App.AppPage.Settings:
                    case App.AppPage.Account:
                        return homePage
                    case App.AppPage.Help:
                        return root.views.helpPage || null
                    }
                    return root.views.flowPage || null
                }
                onLoaded: item.appModel = root.appModel
            }
        }

        // 2. The settings panel over the home page, made when it opens and
        // gone when it closes, so that each opening starts afresh.
        Loader {
            anchors.fill: parent
            active: root.showsSettingsPanel
            enabled: !root.dialogOpen
            focus: active && !root.dialogOpen
            sourceComponent: DialogLayer {
                Accessible.ignored: !enabled
                appModel: root.appModel
                settings: true
                views: root.views
            }
        }

        // 3. The open dialog; all but the performer picker leave the toolbar
        // and its rule uncovered.
        Loader {
            anchors.fill: parent
            anchors.topMargin: root.appModel.dialog === App.AppDialog.Performers ? 0 : root.toolbarHeight + 1
            active: root.dialogOpen
            focus: active
            sourceComponent: DialogLayer {
                appModel: root.appModel
                settings: false
                views: root.views
            }
        }

        // 4. The frequency menu, hanging from the toolbar.
        Loader {
            id: menu
            readonly property var placement: WindowLayout.frequencyMenu(root.toolbarHeight)
            active: root.menuShown
            x: root.width - placement.trailing - placement.width
            y: placement.top
            focus: active
            sourceComponent: FrequencyMenu {
                appModel: root.appModel
            }
            onItemChanged: root.frames.frequencyMenuItem = item
        }
    }

    // Screen readers hear every notice: each one shows this notification
    // element afresh with its text.
    Item {
        id: announcer
        objectName: "noticeAnnouncer"
        property string text
        visible: false
        Accessible.role: Accessible.Notification
        Accessible.name: text
        Connections {
            target: root.appModel
            function onAnnouncement(text) {
                announcer.visible = false
                announcer.text = text
                announcer.visible = true
            }
        }
    }
}
