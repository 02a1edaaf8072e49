// GeneralSettings: the interface language (with the restart note while the
// chosen language needs a restart), the click sounds and starting at login.
import QtQuick
import Pellowmar.Ui
import Pellowmar.FlowUi

Column {
    id: general
    objectName: "generalSettings"

    required property var appModel

    spacing: 12

    SettingsCard {
        width: parent.width
        SettingRow {
            title: Texts.text("语言", Environment.language)
            StudioMenu {
                objectName: "languageMenu"
                width: 190
                label: Texts.text("语言", Environment.language)
                options: SettingsRules.languageOptions(Environment.language)
                selection: general.appModel.languagePreference
                Accessible.name: Texts.text("语言", Environment.language)
                Accessible.description: SettingsRules.languageValue(general.appModel.languagePreference, Environment.language)
                onChosen: (id) => general.appModel.setLanguagePreference(id)
            }
        }
        // The restart note, while the chosen language is not the running one.
        Item {
            objectName: "restartNote"
            visible: general.appModel.languageRestartNeeded
            width: parent.width
            height: visible ? restartButton.height + 12 : 0
            KitText {
                x: 16
                anchors.verticalCenter: restartButton.verticalCenter
                size: 11
                color: Colors.inkMuted
                text: Texts.text("重启后生效。", Environment.language)
            }
            Pill {
                id: restartButton
                objectName: "restartNow"
                anchors.right: parent.right
                anchors.rightMargin: 16
                compact: true
                title: Texts.text("重新启动", Environment.language)
                onActivated: general.appModel.relaunchForLanguage()
            }
        }
        SettingsRule {}
        SettingRow {
            title: Texts.text("点击音效", Environment.language)
            SwitchToggle {
                objectName: "soundSwitch"
                isOn: general.appModel.soundOn
                label: Texts.text("点击音效", Environment.language)
                onActivated: general.appModel.toggleSound()
            }
        }
        SettingsRule {}
        SettingRow {
            title: Texts.text("登录时启动", Environment.language)
            SwitchToggle {
                objectName: "loginSwitch"
                isOn: general.appModel.loginEnabled
                label: Texts.text("登录时启动", Environment.language)
                tone: "toggle"
                onActivated: general.appModel.toggleLoginItem()
            }
        }
    }
    KitText {
        objectName: "closeWindowNote"
        width: parent.width
        wrapMode: Text.Wrap
        size: 11
        color: Colors.inkMuted
        // Without a tray nothing shows once the window is closed: the note
        // says how to bring the window back instead.
        text: Texts.text(general.appModel.systemTrayAvailable
            ? "关闭窗口后仍在系统托盘中运行。"
            : "关闭窗口后 pellowmar 仍在运行，但这个桌面没有系统托盘。要再次打开窗口，请从应用程序菜单再次启动 pellowmar。",
            Environment.language)
    }
}
