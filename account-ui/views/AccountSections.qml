// AccountSections: what the account page shows on its own page: the signed-in
// account (sign-in methods, passkeys, deletion, and with section "all" the
// sign-out pill), the held credential whose account is not confirmed yet, or
// the sign-in choices of a signed-out user. It reads the page's `state` and
// calls the page's controller; "退出登录" asks the page for its confirmation.
import QtQuick
import Pellowmar.Ui
import Pellowmar.Account

Column {
    id: sections

    required property var state
    required property AccountPageController controller
    signal signOutRequested()

    function t(source) { return Texts.text(source, Environment.language) }

    spacing: 16

    // Signed in.
    Column {
        objectName: "signedInContent"
        visible: sections.state.content === "signedIn"
        width: parent.width
        spacing: 16

        SectionCard {
            objectName: "methodsCard"
            KitText {
                text: sections.t("登录方式")
                size: 15
                weight: "semibold"
                Accessible.role: Accessible.Heading
            }
            Repeater {
                model: sections.state.methods || []
                Item {
                    required property var modelData
                    objectName: "method-" + modelData.provider
                    width: parent.width
                    height: Math.max(28, linkPill.visible ? linkPill.height : 0)
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        ProviderMark {
                            anchors.verticalCenter: parent.verticalCenter
                            provider: modelData.provider
                            color: Colors.ink
                            width: 24
                            height: 24
                            Accessible.ignored: true
                        }
                        KitText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.name
                            size: 13
                        }
                    }
                    KitText {
                        objectName: "linked-" + modelData.provider
                        visible: modelData.linked
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: sections.t("已关联")
                        size: 12
                        color: Colors.inkMuted
                    }
                    Pill {
                        id: linkPill
                        objectName: "link-" + modelData.provider
                        visible: !modelData.linked
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        title: sections.t(modelData.linkTitle)
                        compact: true
                        wrapTitle: true
                        enabled: modelData.linkEnabled
                        onActivated: sections.controller.link(modelData.provider)
                    }
                }
            }
        }

        SectionCard {
            objectName: "passkeysCard"
            KitText {
                text: sections.t("Passkey")
                size: 15
                weight: "semibold"
                Accessible.role: Accessible.Heading
            }
            KitText {
                width: parent.width
                text: sections.t("添加后，可使用 Passkey 登录。")
                size: 12
                color: Colors.inkMuted
                wrapMode: Text.Wrap
            }
            Repeater {
                model: sections.state.passkeys || []
                Item {
                    required property var modelData
                    objectName: "passkey-" + modelData.id
                    width: parent.width
                    height: removePill.height
                    KitText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.date
                        size: 13
                    }
                    Pill {
                        id: removePill
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        title: sections.t("移除")
                        compact: true
                        enabled: sections.state.pillsEnabled
                        onActivated: sections.controller.removePasskey(modelData.id)
                    }
                }
            }
            Pill {
                objectName: "addPasskey"
                title: sections.t("添加 Passkey")
                fullWidth: true
                wrapTitle: true
                enabled: sections.state.addPasskeyEnabled
                onActivated: sections.controller.addPasskey()
            }
        }

        SectionCard {
            objectName: "deletionCard"
            KitText {
                text: sections.t("删除账户")
                size: 15
                weight: "semibold"
                Accessible.role: Accessible.Heading
            }
            KitText {
                width: parent.width
                text: sections.t("删除后无法登录，且不可撤销。")
                size: 12
                color: Colors.inkMuted
                wrapMode: Text.Wrap
            }
            Pill {
                objectName: "deleteAccount"
                title: sections.t("删除账户")
                fullWidth: true
                wrapTitle: true
                enabled: sections.state.pillsEnabled
                onActivated: sections.controller.deleteAccount()
            }
        }

        Pill {
            objectName: "signOutPill"
            visible: sections.state.showsSignOutPill
            title: sections.t("退出登录")
            fullWidth: true
            wrapTitle: true
            enabled: sections.state.pillsEnabled
            onActivated: sections.signOutRequested()
        }
    }

    // A session token without a confirmed account.
    Column {
        objectName: "credentialHeldContent"
        visible: sections.state.content === "credentialHeld"
        width: parent.width
        spacing: 16

        KitText {
            width: parent.width
            text: sections.t("暂未确认账户状态，请重试或退出登录。")
            size: 13
            wrapMode: Text.Wrap
        }
        Pill {
            objectName: "retry"
            title: sections.t("重试")
            fullWidth: true
            wrapTitle: true
            enabled: sections.state.pillsEnabled
            onActivated: sections.controller.retry()
        }
        Pill {
            objectName: "credentialSignOut"
            title: sections.t("退出登录")
            fullWidth: true
            wrapTitle: true
            enabled: sections.state.pillsEnabled
            onActivated: sections.signOutRequested()
        }
    }

    // Signed out.
    Column {
        objectName: "signedOutContent"
        visible: sections.state.content === "signedOut"
        width: parent.width
        spacing: 16

        KitText {
            width: parent.width
            text: sections.t("使用 Apple 或 Google 登录或注册。")
            size: 13
            color: Colors.inkMuted
            wrapMode: Text.Wrap
        }
        SectionCard {
            centred: true
            ProviderButton {
                provider: "apple"
                enabled: sections.state.appleEnabled
                onActivated: sections.controller.signIn("apple")
            }
            ProviderButton {
                provider: "google"
                enabled: sections.state.googleEnabled
                onActivated: sections.controller.signIn("google")
            }
            Pill {
                objectName: "signInPasskey"
                title: sections.t("使用 Passkey")
                fullWidth: true
                wrapTitle: true
                enabled: sections.state.passkeyEnabled
                onActivated: sections.controller.signInWithPasskey()
            }
        }
        KitText {
            width: parent.width
            text: sections.t("无需登录也能播放全部演出。")
            size: 12
            color: Colors.inkMuted
            wrapMode: Text.Wrap
        }
    }
}
