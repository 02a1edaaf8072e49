// The pellowmar program: the widget diagnosis mode, or the desktop app.
#include "app/app-environment.h"
#include "app/build-configuration.h"
#include "app/command-line.h"
#include "app/desktop-session.h"
#include "app/interface-language.h"
#include "app/widget-diagnostics.h"
#include "model/user-settings.h"
#include "store/defaults.h"
#include "store/language-override.h"

#include <QApplication>

#include <cstdio>

using namespace pellowmar;

namespace {

QStringList argumentList(int argc, char** argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList arguments = argumentList(argc, argv);
    if (wantsWidgetDiagnosis(arguments))
        WidgetDiagnostics::run(QString());
    if (wantsVersion(arguments)) {
        std::printf("pellowmar %s\n", buildVersionString().c_str());
        return 0;
    }

    // The override for the next launch is in place before the application
    // object exists.
    PellowmarAppEnvironment environment = PellowmarAppEnvironment::live();
    writeLanguageOverride(settings::language.read(*environment.defaults), *environment.defaults);
    UILanguage::setCurrent(runningLanguage(arguments, *environment.defaults));

    if (!isX11Session(&processEnvironment)) {
        std::fprintf(stderr, "%s\n", nonX11SessionMessage().c_str());
        return 1;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pellowmar"));
    return application.exec();
}
