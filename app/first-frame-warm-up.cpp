#include "app/first-frame-warm-up.h"

#include "platform/interface-qfont.h"
#include "text/copy.h"
#include "text/interface-font.h"

#include <QFontMetricsF>
#include <QString>
#include <QTextLayout>
#include <QThreadPool>

namespace pellowmar {

void warmUpForFirstFrame(UILanguage language)
{
    // The first text lookup builds each table from all eight languages.
    QThreadPool::globalInstance()->start([] {
        Copy::uiTable();
        Copy::templateTable();
        Copy::contentTable();
    });
    QThreadPool::globalInstance()->start([language] {
        // The font database is shared between threads and filled once, as
        // are the fallback families found for a font; the fonts themselves
        // are each thread's own, so only that work is done ahead here.
        const QFont font = interfaceQFont(interfaceFont(language, 14, FontWeight::regular));
        QTextLayout layout(QStringLiteral("pellowmar 01 \u9009\u51FA\u6F14"), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
    });
}

} // namespace pellowmar
