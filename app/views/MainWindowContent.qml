// MainWindowContent: the main window's content while the model runs: the root
// view with the pages and panels of the other view modules, each made with
// `appModel` set: the onboarding flow, help, the settings panel with its
// account and update categories, the clear-data dialog and the toolbar's
// update card.
import QtQuick
import Pellowmar.Ui
import Pellowmar.FlowUi
import Pellowmar.Account
import Pellowmar.Update

RootView {
    id: rootView

    views: ({
        flowPage: flowPage,
        helpPage: helpPage,
        settingsPage: settingsPage,
        clearDataDialog: clearDataDialog,
        updateCard: updateCard
    })

    Component {
        id: flowPage
        FlowPage { appModel: rootView.appModel }
    }
    Component {
        id: helpPage
        HelpPage { appModel: rootView.appModel }
    }
    Component {
        id: clearDataDialog
        ClearDataDialog { appModel: rootView.appModel }
    }
    Component {
        id: updateCard
        AppUpdateCard { appModel: rootView.appModel }
    }
    Component {
        id: settingsPage
        SettingsPage {
            id: settings
            appModel: rootView.appModel
            // The account category: the account page's security section,
            // which restores the session each time it shows and abandons a
            // pending flow when it goes.
            accountPage: Component {
                Item {
                    property var appModel
                    AccountPage {
                        anchors.fill: parent
                        account: settings.appModel.account
                        titleKey: settings.accountTitleKey
                        section: "security"
                        loadOnAppear: true
                        cancelOnDisappear: true
                    }
                }
            }
            updateSettings: Component {
                AppUpdateSettings { appModel: settings.appModel }
            }
        }
    }
}
