#include "widget-host/host-texts.h"

#include "text/copy.h"
#include "text/language-preference.h"

#include <cstdio>

namespace pellowmar {

UILanguage hostLanguage()
{
    return LanguagePreference(LanguagePreference::system).resolved();
}

QString hostText(std::string_view source)
{
    return QString::fromStdString(Copy::text(source, UILanguage::current()));
}

void printHostNotice(const QString& notice)
{
    std::fprintf(stderr, "pellowmar-widget-host: %s\n", notice.toLocal8Bit().constData());
}

} // namespace pellowmar
