#include "ui/quick/copied-text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace pellowmar {

namespace {

bool ownedByThisApp(const QClipboard& clipboard, QClipboard::Mode mode)
{
    switch (mode) {
    case QClipboard::Clipboard:
        return clipboard.ownsClipboard();
    case QClipboard::Selection:
        return clipboard.ownsSelection();
    case QClipboard::FindBuffer:
        return clipboard.ownsFindBuffer();
    }
    return false;
}

void cleanCopy(QClipboard::Mode mode)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !ownedByThisApp(*clipboard, mode))
        return;
    const QMimeData* data = clipboard->mimeData(mode);
    if (!data || !data->hasText())
        return;
    const QString text = data->text();
    if (!text.contains(QChar(wordJoiner)))
        return;
    // Plain text only: the copy comes from a plain-text item, and its rich
    // forms would carry the joiners too.
    clipboard->setText(withoutWordJoiners(text), mode);
}

} // namespace

QString withoutWordJoiners(QString text)
{
    text.remove(QChar(wordJoiner));
    return text;
}

void keepWordJoinersOutOfCopies()
{
    static bool connected = false;
    QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    if (connected || !clipboard)
        return;
    connected = true;
    // Queued: the text item that copied hands over its data and the
    // clipboard announces it before both calls return; replacing the data
    // inside that announcement would free it under them.
    QObject::connect(clipboard, &QClipboard::changed, clipboard, &cleanCopy, Qt::QueuedConnection);
}

} // namespace pellowmar
