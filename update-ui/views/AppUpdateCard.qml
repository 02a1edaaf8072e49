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

    implicitWidth: restart.visible ? restart.implicitWidth : 0
    implicitHeight: restart.visible ? restart.implicitHeight : 0

    AppUpdateViewModel {
        id: view
        updater: card.updater
        language: Environment.language
    }

    RestartUpdateButton {
        id: restart
        visible: view.state.cardShowsRestart
        onActivated: view.installReadyUpdate()
    }
}
