#include "app/alert-box.h"

#include <QLabel>

namespace pellowmar {

QMessageBox* showAlert(
    const std::string& message, const std::string& informative, const std::string& button, std::function<void()> closed)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("pellowmar"), QString::fromStdString(message));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QString::fromStdString(informative));
    // The message box's text format reaches its main text only; its
    // informative text would be taken for markup whenever it held something
    // like a tag.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    if (button.empty())
        box->setStandardButtons(QMessageBox::Ok);
    else
        box->addButton(QString::fromStdString(button), QMessageBox::AcceptRole);
    if (closed)
        QObject::connect(box, &QMessageBox::finished, box, [closed = std::move(closed)](int) { closed(); });
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

} // namespace pellowmar
