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

// The arguments after the program name; none means "run the host". A usage
// error is returned as its message.
std::variant<std::monostate, HostCommand, QString> parseHostCommand(const QStringList& arguments);

QString hostUsage();

} // namespace pellowmar
