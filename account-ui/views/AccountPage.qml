// AccountPage: the one view of the account: a 600-point column, centred, with
// the title, the last failure, the busy indicator, the content of the store's
// page, the controls of a pending flow and the privacy link; and the sign-out
// confirmation. `account` is the model's account object (`appModel.account`).
// The settings pass loadOnAppear and cancelOnDisappear true and section
// "security"; a standalone host passes false, false, "all" and "账户中心".
// Every control goes to the page's controller, which owns this page's web
// sign-in; the page keeps only whether the confirmation is open.
import QtQuick
import QtQuick.Controls as Controls
import Pellowmar.Ui
import Pellowmar.Account

Item {
    id: page
    objectName: "accountPage"

    required property var account
    property string titleKey: "账户中心"
    property string section: "all"
    property bool loadOnAppear: false
    property bool cancelOnDisappear: false
    property bool logoutConfirmation: false
    readonly property var state: controller.state

    function t(source) { return Texts.text(source, Environment.language) }

    AccountPageController {
        id: controller
        // Read when the page goes, after its host may have gone.
        property bool cancelWhenGone: page.cancelOnDisappear
        account: page.account
        section: page.section
        language: Environment.language
        Component.onCompleted: appeared(page.loadOnAppear)
        Component.onDestruction: disappeared(cancelWhenGone)
    }

    // Each activation of the app refreshes a held session while the page is
    // shown.
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                controller.appBecameActive()
        }
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 52
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Controls.ScrollBar.vertical: Controls.ScrollBar {
            policy: scroll.contentHeight > scroll.height ? Controls.ScrollBar.AlwaysOn : Controls.ScrollBar.AsNeeded
        }

        Column {
            id: column
            objectName: "accountColumn"
            width: Math.min(600, scroll.width) - 52
            x: Math.max(26, (scroll.width - width) / 2)
            y: 26
            spacing: 16

            KitText {
                width: parent.width
                text: page.t(page.titleKey)
                size: 22
                weight: "semibold"
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
            }

            Rectangle {
                objectName: "failureBox"
                visible: page.state.failureText !== ""
                width: parent.width
                height: failureText.implicitHeight + 24
                color: Colors.accentWash
                KitText {
                    id: failureText
                    x: 12
                    y: 12
                    width: parent.width - 24
                    text: page.state.failureText ? page.t(page.state.failureText) : ""
                    size: 13
                    color: Colors.accentDeep
                    wrapMode: Text.Wrap
                }
            }

            Row {
                objectName: "busyIndicator"
                visible: page.state.showsBusy
                spacing: 8
                ActivityIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                }
                KitText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.t("正在处理…")
                    size: 12
                    color: Colors.inkMuted
                }
            }

            AccountSections {
                visible: ["signedIn", "credentialHeld", "signedOut"].indexOf(page.state.content) >= 0
                width: parent.width
                state: page.state
                controller: controller
                onSignOutRequested: page.logoutConfirmation = true
            }

            // The flow pages.
            Column {
                objectName: "providerChoiceContent"
                visible: page.state.content === "providerChoice"
                width: parent.width
                spacing: 16
                FlowTitle { text: page.t("第一次使用这个登录方式") }
                FlowBody { text: page.t("已有账户请先使用原登录方式，登录后再关联。") }
                Pill {
                    objectName: "createAccount"
                    title: page.t("创建账户并继续")
                    kind: "primary"
                    fullWidth: true
                    wrapTitle: true
                    enabled: page.state.pillsEnabled
                    onActivated: controller.createAccount()
                }
                Pill {
                    objectName: "useOriginalMethod"
                    title: page.t("使用原登录方式")
                    fullWidth: true
                    wrapTitle: true
                    enabled: page.state.pillsEnabled
                    onActivated: controller.useOriginalMethod()
                }
            }

            Column {
                objectName: "reauthContent"
                visible: page.state.content === "reauth"
                width: parent.width
                spacing: 16
                FlowTitle { text: page.t("重新验证账户") }
                FlowBody { text: page.t("请使用此账户已关联的 Apple、Google 或 Passkey 继续。") }
                Repeater {
                    model: page.state.reauthButtons || []
                    ProviderButton {
                        required property string modelData
                        provider: modelData
                        enabled: provider === "apple" ? page.state.appleEnabled : page.state.googleEnabled
                        onActivated: controller.reauthenticate(provider)
                    }
                }
                Pill {
                    objectName: "reauthPasskey"
                    visible: page.state.showsReauthPasskey
                    title: page.t("使用 Passkey")
                    fullWidth: true
                    wrapTitle: true
                    enabled: page.state.pillsEnabled
                    onActivated: controller.reauthenticate("passkey")
                }
            }

            Column {
                objectName: "linkConfirmContent"
                visible: page.state.content === "linkConfirm"
                width: parent.width
                spacing: 16
                FlowTitle { text: page.t("确认关联登录方式") }
                KitText {
                    objectName: "linkProvider"
                    text: page.state.linkProviderName
                    size: 15
                    weight: "medium"
                }
                FlowBody { text: page.t("关联后只会为此账户新增一种登录方式，账户和作品保持不变。") }
                Pill {
                    objectName: "confirmLink"
                    title: page.t("确认关联")
                    kind: "primary"
                    fullWidth: true
                    wrapTitle: true
                    enabled: page.state.pillsEnabled
                    onActivated: controller.confirmLink()
                }
            }

            Column {
                objectName: "deleteConfirmContent"
                visible: page.state.content === "deleteConfirm"
                width: parent.width
                spacing: 16
                FlowTitle { text: page.t("确认删除账户") }
                FlowBody { text: page.t("删除后无法再用此账户登录，所有登录方式和 Passkey 将被移除。此操作无法撤销。") }
                Pill {
                    objectName: "confirmDeletion"
                    title: page.t("确认删除账户")
                    fullWidth: true
                    wrapTitle: true
                    enabled: page.state.pillsEnabled
                    onActivated: controller.confirmDeletion()
                }
            }

            Column {
                objectName: "passkeyRemoveConfirmContent"
                visible: page.state.content === "passkeyRemoveConfirm"
                width: parent.width
                spacing: 16
                FlowTitle { text: page.t("确认移除此 Passkey") }
                FlowBody { text: page.t("移除后仍可使用此账户已关联的 Apple 或 Google 登录。") }
                Pill {
                    objectName: "confirmPasskeyRemoval"
                    title: page.t("确认移除")
                    fullWidth: true
                    wrapTitle: true
                    enabled: page.state.pillsEnabled
                    onActivated: controller.confirmPasskeyRemoval()
                }
            }

            Pill {
                objectName: "recheckOutcome"
                visible: page.state.showsRecheck
                title: page.t("查询原操作结果")
                fullWidth: true
                wrapTitle: true
                enabled: page.state.pillsEnabled
                onActivated: controller.recheckOutcome()
            }
            // Never disabled: it is the way out of a flow that hangs.
            Pill {
                objectName: "cancelFlow"
                visible: page.state.showsCancel
                title: page.t("取消")
                fullWidth: true
                wrapTitle: true
                onActivated: controller.cancel()
            }
            TextLink {
                objectName: "privacyLink"
                // Absent when the build has no website to link to.
                visible: page.state.showsPrivacy === true
                title: page.t("隐私说明")
                onActivated: controller.openPrivacy()
            }
        }
    }

    // The sign-out confirmation, over the page. It takes the keyboard focus
    // while open, so that Escape closes it, and gives it back when it closes.
    Rectangle {
        id: signOutConfirmation
        objectName: "signOutConfirmation"
        anchors.fill: parent
        visible: page.logoutConfirmation
        color: Colors.backdrop
        property Item focusBefore: null
        onVisibleChanged: {
            if (visible) {
                focusBefore = page.Window.activeFocusItem
                forceActiveFocus()
            } else {
                focus = false
                if (focusBefore)
                    focusBefore.forceActiveFocus()
                focusBefore = null
            }
        }
        // Clicks outside the card stay here.
        MouseArea {
            anchors.fill: parent
            onClicked: {}
        }
        // Claimed before the window's own Escape, which would leave the page.
        Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Escape }
        Keys.onEscapePressed: page.logoutConfirmation = false

        Rectangle {
            anchors.centerIn: parent
            width: Math.min(340, parent.width - 40)
            height: confirmation.implicitHeight + 40
            color: Colors.paper
            border.width: 1
            border.color: Colors.graphite

            Column {
                id: confirmation
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 12
                KitText {
                    width: parent.width
                    text: page.t("退出登录")
                    size: 15
                    weight: "semibold"
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                }
                KitText {
                    width: parent.width
                    text: page.t("退出登录不会清除草稿或本机文件。")
                    size: 12
                    color: Colors.inkMuted
                    wrapMode: Text.Wrap
                }
                Pill {
                    objectName: "confirmSignOut"
                    title: page.t("退出登录")
                    kind: "primary"
                    fullWidth: true
                    wrapTitle: true
                    onActivated: {
                        page.logoutConfirmation = false
                        controller.signOut()
                    }
                }
                Pill {
                    objectName: "keepSignedIn"
                    title: page.t("取消")
                    fullWidth: true
                    wrapTitle: true
                    onActivated: page.logoutConfirmation = false
                }
            }
        }
    }
}
