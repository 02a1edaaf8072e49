/*
 * Builds the portable update framework from values fixed at build time and from where the running
 * program lies. The factory captures `process` by reference, so every framework it makes uses that
 * same object.
 */
#include "platform/portable-update-setup.h"

#include "packaging/update-build-configuration.h"
#include "platform/portable-update-framework.h"
#include "base/number-text.h"

#include <QCoreApplication>
#include <QDir>

namespace pellowmar {

std::filesystem::path portableInstallRoot(const std::filesystem::path& programPath)
{
    // Two steps up from the program: "/opt/p/bin/pellowmar" gives "/opt/p/bin" and then "/opt/p";
    // normalizing first makes "/opt/p/bin/../bin/pellowmar" give the same.
    return programPath.lexically_normal().parent_path().parent_path();
}

UpdateFrameworkFactory portableUpdateFrameworkFactory(AppProcessControl& process)
{
    return [&process]() -> std::unique_ptr<UpdateFramework> {
        PortableUpdateConfig config;
        config.feedUrl = QUrl(QString::fromUtf8(packaging::updateFeedUrl));
        config.publicKey = packaging::updatePublicKey;
        config.installRoot = portableInstallRoot(QCoreApplication::applicationFilePath().toStdString());
        config.home = QDir::homePath().toStdString();
        // A build number that does not parse as a decimal integer counts as 0, so that any item
        // with a larger build is offered.
        config.currentBuild = decimalInteger(packaging::buildNumber).value_or(0);
        config.prompt = messageBoxUpdatePrompt();
        return std::make_unique<PortableUpdateFramework>(std::move(config), process);
    };
}

} // namespace pellowmar
