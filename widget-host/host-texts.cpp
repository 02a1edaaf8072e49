/*
 * Picks the interface language for the host's own texts, either from the extension's stated
 * language or from the session's. It then looks texts up and prints notices in that language.
 */
#include "widget-host/host-texts.h"

#include "text/copy.h"
#include "text/language-preference.h"
#include "widgets/widget-extension-interface.h"

#include <cstdio>

namespace pellowmar {

UILanguage hostLanguage()
{
    return LanguagePreference(LanguagePreference::system).resolved();
}

UILanguage hostLanguage(const WidgetExtension& extension)
{
    const QByteArray code = extension.interfaceLanguage().toUtf8();
    return UILanguage::fromRawValue(std::string_view(code.constData(), std::size_t(code.size()))).value_or(hostLanguage());
}

bool followWidgetLanguage(const WidgetExtension& extension)
{
    const UILanguage language = hostLanguage(extension);
    // False when nothing changes, so callers have nothing to reword.
    if (language == UILanguage::current())
        return false;
    UILanguage::setCurrent(language);
    return true;
}

QString hostText(std::string_view source)
{
    return QString::fromStdString(Copy::text(source, UILanguage::current()));
}

void printHostNotice(const QString& notice)
{
    // Converted to the locale's encoding for the terminal, one line per notice, each prefixed with
    // the program's name.
    std::fprintf(stderr, "pellowmar-widget-host: %s\n", notice.toLocal8Bit().constData());
}

} // namespace pellowmar
