/*
 * Builds the update question's texts from the two versions and shows them in a message box whose
 * buttons become the prompt's answer. The box does not block: the prompt returns once it is shown,
 * and the answer arrives later from the box's finished signal. Any ending other than the install
 * button, including Escape, answers false.
 */
#include "platform/portable-update-prompt.h"

#include "text/copy.h"

#include <QMessageBox>
#include <QPushButton>

namespace pellowmar {

// The message and the informative text carry both versions and are given in three language forms
// each, from which the Copy made for `language` chooses; the button labels are single texts passed
// to copy.text.
PortableUpdatePromptTexts portableUpdatePromptTexts(const PortableUpdateQuestion& question, UILanguage language)
{
    const Copy copy {language};
    const auto& update = question.updateVersion;
    const auto& current = question.currentVersion;
    return {
        .message = copy.localized(Copy::Template("pellowmar ").value(update).text(" 已准备好安装"),
            "ペロウマー " + update + " をインストールする準備ができました", "pellowmar " + update + " is ready to install"),
        .informative = copy.localized(
            Copy::Template("当前版本为 ").value(current).text("。现在重启以完成更新，或选择“稍后”，在退出 pellowmar 时安装。"),
            "現在のバージョンは " + current
                + " です。今すぐ再起動してアップデートを完了するか、「あとで」を選ぶとペロウマーの終了時にインストールされます。",
            "You are using " + current
                + ". Restart now to finish the update, or choose “Later” to install it when you quit pellowmar."),
        .installButton = copy.text("重启以更新"),
        .laterButton = copy.text("稍后"),
    };
}

PortableUpdatePrompt messageBoxUpdatePrompt()
{
    return [](const PortableUpdateQuestion& question, std::function<void(bool)> answer) {
        // The language is read each time a question is asked, not when the prompt was made, so a
        // language change in between is followed.
        const auto texts = portableUpdatePromptTexts(question, UILanguage::current());
        // Not modal and not run in a loop of its own: the app keeps working
        // while the question waits, and a quit meanwhile installs the update.
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("pellowmar"),
            QString::fromStdString(texts.message));
        // The box frees itself once closed, so nothing here keeps or deletes it.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setInformativeText(QString::fromStdString(texts.informative));
        QPushButton* install = box->addButton(QString::fromStdString(texts.installButton), QMessageBox::AcceptRole);
        QPushButton* later = box->addButton(QString::fromStdString(texts.laterButton), QMessageBox::RejectRole);
        box->setDefaultButton(install);
        box->setEscapeButton(later);
        // The box is the connection's context, so the lambda goes away with it; comparing the
        // clicked button with `install` is what turns the buttons into a boolean.
        QObject::connect(box, &QMessageBox::finished, box,
            [box, install, answer = std::move(answer)](int) { answer(box->clickedButton() == install); });
        // Shown, raised and activated rather than exec'd, so the app's own event loop keeps
        // running while the question waits.
        box->show();
        box->raise();
        box->activateWindow();
    };
}

} // namespace pellowmar
