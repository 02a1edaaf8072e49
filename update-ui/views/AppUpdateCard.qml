// AppUpdateCard: the toolbar's place for the updater: the restart button while
// a distribution build has an update ready, else nothing. Made with `appModel`
// set, like every view the root view takes from another module.
import QtQuick
import Pellowmar.Ui
import Pellowmar.Update

Item {
    id: card
    objectName: "appUpdateCard"

    property var appModel
    property var updater: appModel ? appModel.appUpdater : null
    // The most its button may take; the toolbar gives it what room it has.
    property real maximumWidth: 210

    implicitWidth: restart.visible ? restart.implicitWidth : 0
    implicitHeight: restart.visible ? restart.implicitHeight : 0

    AppUpdateViewModel {
        id: view
        updater: card.updater
        language: Environment.language
    }

    RestartUpdateButton {
        id: restart
        maximumWidth: card.maximumWidth
        visible: view.state.cardShowsRestart
        onActivated: view.installReadyUpdate()
    }
}
