// SettingsPage: the settings panel's content: the sidebar of categories (with
// sign-out, the help link and the product name at its foot) and the detail
// of the selected category. The account category shows `accountPage` and the
// update category `updateSettings`: components of the account and update
// views, each made with `appModel` set (nothing is shown without them). The
// page keeps only view state: the per-animation list's disclosure, the
// sign-out confirmation and keyboard focus; it carries the language restart
// alert.
import QtQuick
import QtQuick.Controls as Controls
import Pellowmar.Model
import Pellowmar.Ui
import Pellowmar.FlowUi

FocusScope {
    id: page
    objectName: "settingsPage"

    property var appModel
    property Component accountPage: null
    property Component updateSettings: null

    property bool animationsExpanded: true
    property bool logoutConfirmation: false

    readonly property int category: appModel ? appModel.settingsCategory : App.SettingsCategory.General
    readonly property bool hasUpdater: appModel ? appModel.appUpdater !== null : false

    // The model's account object: whether someone is signed in or a
    // credential is stored, whether an operation runs, and its sign-out.
    // Without accounts everything reads false.
    QtObject {
        id: account
        readonly property var object: page.appModel ? page.appModel.account : null
        readonly property bool signedIn: !!object && !!object.account
        readonly property bool known: signedIn || (!!object && !!object.hasCredential)
        readonly property bool busy: !!object && !!object.busy
        function signOut() {
            if (object)
                object.signOut()
        }
    }
    // The account category's title as a source text, for the account page
    // the category shows.
    readonly property string accountTitleKey: SettingsRules.categoryTitleKey(App.SettingsCategory.Account, account.known)

    function focusCategory() {
        // An open question keeps the focus.
        if (restartAlert.visible || signOutAlert.visible)
            return
        const row = sidebarRows.itemAt(indexOfCategory(category))
        if (row)
            row.button.forceActiveFocus()
    }
    function sidebarHasFocus() {
        for (let i = 0; i < sidebarRows.count; ++i) {
            if (sidebarRows.itemAt(i).button.activeFocus)
                return true
        }
        return false
    }
    // Keyboard focus on the sidebar follows the chosen category. A click
    // chooses a row without focusing it, so the ring would otherwise stay on
    // the row that had it and two categories would look chosen.
    onCategoryChanged: {
        if (sidebarHasFocus())
            focusCategory()
    }
    function indexOfCategory(value) {
        for (let i = 0; i < sidebarRows.count; ++i) {
            if (sidebarRows.itemAt(i).category === value)
                return i
        }
        return -1
    }
    function choose(value) {
        if (appModel.clearingData)
            return
        if (appModel.page === App.AppPage.Account)
            appModel.openPage(App.AppPage.Settings)
        appModel.settingsCategory = value
    }

    Component.onCompleted: {
        clearDataOpen = appModel ? appModel.dialog === App.AppDialog.ClearData : false
        Qt.callLater(focusCategory)
    }

    // The hand-backs of keyboard focus: from the account page, and from a
    // cancelled clear-data dialog to the button that opened it.
    property bool clearDataOpen: false
    Connections {
        target: page.appModel
        function onDialogChanged() {
            const open = page.appModel.dialog === App.AppDialog.ClearData
            const closed = page.clearDataOpen && !open
            page.clearDataOpen = open
            if (!closed || page.appModel.clearingData || !detail.item || !detail.item.content)
                return
            const performer = page.appModel.cleanupPerformer
            const content = detail.item.content
            if (typeof content.focusCleanup === "function")
                Qt.callLater(() => content.focusCleanup(performer ? performer.id : "all"))
        }
        function onAccountReturnFocusChanged() {
            if (page.appModel.accountReturnFocus === App.AppPage.Settings) {
                page.focusCategory()
                page.appModel.accountReturnFocus = undefined
            }
        }
    }
    // Coming back to the app while the panel is open measures the local data
    // again, whichever category shows, so that the figures are fresh when
    // the person turns to them.
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (page.appModel && Qt.application.state === Qt.ApplicationActive)
                page.appModel.measureLocalData()
        }
    }
    Row {
        anchors.fill: parent

        // The sidebar.
        Rectangle {
            width: 200
            height: parent.height
            color: Colors.linen

            Column {
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 4
                Repeater {
                    id: sidebarRows
                    model: SettingsRules.categories(page.hasUpdater, account.known, Environment.language)
                    Column {
                        id: rowColumn
                        property int category: modelData.category
                        property alias button: button
                        width: parent.width
                        Item {
                            visible: modelData.ruleAbove
                            width: parent.width
                            height: visible ? 17 : 0
                            Rectangle {
                                y: 8
                                width: parent.width
                                height: 1
                                color: Colors.rule
                            }
                        }
                        ClickButton {
                            id: button
                            objectName: "category_" + modelData.category
                            readonly property bool selected: page.category === modelData.category
                            width: parent.width
                            tone: "select"
                            enabled: !page.appModel.clearingData
                            accessibleName: modelData.title
                            Accessible.selected: selected
                            onActivated: page.choose(modelData.category)
                            Rectangle {
                                implicitHeight: Math.max(label.implicitHeight, 14) + 22
                                color: button.selected ? Colors.accentWash : (button.hovered ? Colors.peach : "transparent")
                                SymbolIcon {
                                    id: icon
                                    x: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 18
                                    height: 14
                                    symbol: modelData.symbol
                                    pointSize: 14
                                    color: label.color
                                }
                                KitText {
                                    id: label
                                    anchors.left: icon.right
                                    anchors.leftMargin: 10
                                    anchors.right: parent.right
                                    anchors.rightMargin: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    wrapMode: Text.Wrap
                                    size: 12
                                    weight: button.selected ? "semibold" : "regular"
                                    color: button.selected ? Colors.accentDeep : Colors.ink
                                    text: modelData.title
                                    Accessible.ignored: true
                                }
                                Rectangle {
                                    visible: button.selected
                                    width: 3
                                    height: parent.height
                                    color: Colors.accent
                                }
                            }
                        }
                    }
                }
            }

            // The foot.
            Column {
                x: 14
                width: parent.width - 28
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 14
                Pill {
                    objectName: "signOut"
                    visible: account.signedIn
                    fullWidth: true
                    enabled: !account.busy
                    title: Texts.text("退出登录", Environment.language)
                    onActivated: page.logoutConfirmation = true
                }
                Item { width: 1; height: account.signedIn ? 10 : 0 }
                TextLink {
                    objectName: "helpLink"
                    x: 12
                    muted: true
                    title: Texts.text("使用帮助 ↗", Environment.language)
                    onActivated: page.appModel.openPage(App.AppPage.Help)
                }
                KitText {
                    x: 12
                    width: parent.width - 24
                    topPadding: 10
                    wrapMode: Text.Wrap
                    size: 10
                    color: Colors.inkMuted
                    text: Texts.text("pellowmar", Environment.language)
                }
            }
        }
        Rectangle {
            width: 1
            height: parent.height
            color: Colors.rule
        }

        // The detail of the selected category, made again when it changes.
        Loader {
            id: detail
            objectName: "settingsDetail"
            width: parent.width - 201
            height: parent.height
            sourceComponent: page.category === App.SettingsCategory.Account ? accountDetail : scrollingDetail
            Connections {
                target: page
                function onCategoryChanged() {
                    detail.active = false
                    detail.active = true
                }
            }
        }
    }

    Component {
        id: accountDetail
        Loader {
            sourceComponent: page.accountPage
            onLoaded: item.appModel = page.appModel
        }
    }
    Component {
        id: scrollingDetail
        Flickable {
            id: scroller
            readonly property var content: contentLoader.item
            contentWidth: width
            contentHeight: column.implicitHeight + 60
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            // A bar only where there is something to scroll: one that waits to
            // be needed flashes at full length while the page lays out.
            Controls.ScrollBar.vertical: Controls.ScrollBar {
                policy: scroller.contentHeight > scroller.height ? Controls.ScrollBar.AlwaysOn : Controls.ScrollBar.AlwaysOff
            }
            Column {
                id: column
                x: 26
                y: 30
                width: scroller.width - 52
                spacing: 18
                KitText {
                    objectName: "categoryTitle"
                    size: 22
                    weight: "semibold"
                    text: SettingsRules.categoryTitle(page.category, account.known, Environment.language)
                    Accessible.role: Accessible.Heading
                }
                Loader {
                    id: contentLoader
                    width: parent.width
                    sourceComponent: {
                        switch (page.category) {
                        case App.SettingsCategory.General: return generalContent
                        case App.SettingsCategory.Desktop: return desktopContent
                        case App.SettingsCategory.Data: return dataContent
                        case App.SettingsCategory.Updates: return page.hasUpdater ? page.updateSettings : null
                        }
                        return null
                    }
                    onLoaded: if (item.appModel !== undefined) item.appModel = page.appModel
                }
                KitText {
                    objectName: "settingsStatus"
                    readonly property string line: SettingsRules.statusLine(page.appModel, page.appModel.revision)
                    visible: line.length > 0
                    width: parent.width
                    wrapMode: Text.Wrap
                    size: 11
                    color: Colors.accentDeep
                    text: line
                }
            }
        }
    }
    Component {
        id: generalContent
        GeneralSettings { appModel: page.appModel }
    }
    Component {
        id: desktopContent
        DesktopSettings { appModel: page.appModel }
    }
    Component {
        id: dataContent
        LocalDataSettings {
            appModel: page.appModel
            expanded: page.animationsExpanded
            onToggleExpanded: page.animationsExpanded = !page.animationsExpanded
        }
    }

    // The language restart alert.
    SettingsAlert {
        id: restartAlert
        objectName: "languageRestartAlert"
        anchors.fill: parent
        visible: page.appModel ? page.appModel.languageRestartPrompt : false
        focus: visible
        title: Texts.text("重新启动以更改语言", Environment.language)
        message: Texts.text("重新启动后，所有窗口将使用所选语言。", Environment.language)
        confirmTitle: Texts.text("重新启动", Environment.language)
        cancelTitle: Texts.text("稍后", Environment.language)
        onConfirmed: {
            page.appModel.languageRestartPrompt = false
            page.appModel.relaunchForLanguage()
        }
        onCancelled: page.appModel.languageRestartPrompt = false
    }
    // The sign-out confirmation.
    SettingsAlert {
        id: signOutAlert
        objectName: "signOutAlert"
        anchors.fill: parent
        visible: page.logoutConfirmation
        focus: visible
        title: Texts.text("退出登录", Environment.language)
        message: Texts.text("退出登录不会清除草稿和已下载的文件。", Environment.language)
        confirmTitle: Texts.text("退出登录", Environment.language)
        cancelTitle: Texts.text("取消", Environment.language)
        destructive: true
        onConfirmed: {
            page.logoutConfirmation = false
            account.signOut()
        }
        onCancelled: page.logoutConfirmation = false
    }
}
