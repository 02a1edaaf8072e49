#pragma once
// The host's own command line: each command is one control request sent to the
// running host, so a person can place widgets without any other tool.
#include <QJsonObject>
#include <QStringList>

#include <optional>
#include <variant>

namespace pellowmar {

struct HostCommand {
    QJsonObject request;
    bool list = false; // print the configurations as a table
};

// `help`, `--help` or `-h`: print the usage.
struct HostHelp { };

// `gallery`: show the running host's widget gallery, or run the host with its
// gallery shown when none runs.
struct HostGallery { };

// The arguments after the program name; none means "run the host". A usage
// error is returned as its message.
std::variant<std::monostate, HostCommand, HostHelp, HostGallery, QString> parseHostCommand(const QStringList& arguments);

// What the command line prints on stderr after a successful `add`: the defaults
// the host used for the options that were left out (empty when none was).
QString addDefaultsNotice(const QJsonObject& request, const QJsonObject& reply);

QString hostUsage();

} // namespace pellowmar
