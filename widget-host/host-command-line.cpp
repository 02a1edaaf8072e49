/*
 * Turns the host's arguments into one of five results: run the host, print the usage, show the
 * gallery, a JSON control request, or a usage error message. It also words the defaults an add
 * reply reveals. Each request is a JSON object with a request field naming the operation plus that
 * operation's fields. Only list sets the flag that asks for a table. Numbers are read with
 * QString::toInt, so any value outside int counts as malformed.
 */
#include "widget-host/host-command-line.h"

#include <QJsonDocument>

namespace pellowmar {
namespace {

// Accepts exactly two comma-separated integers, with spaces around each allowed. For example, "
// 10, -5" gives x 10 and y -5, while "1,2,3" or "1,x" gives none.
std::optional<QJsonObject> point(const QString& text)
{
    const QStringList parts = text.split(',');
    bool okX = false, okY = false;
    const int x = parts.value(0).trimmed().toInt(&okX);
    const int y = parts.value(1).trimmed().toInt(&okY);
    if (parts.size() != 2 || !okX || !okY)
        return std::nullopt;
    return QJsonObject {{"x", x}, {"y", y}};
}

std::optional<int> id(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

QString hostUsage()
{
    return QStringLiteral(
        "usage: pellowmar-widget-host                 run the host\n"
        "       pellowmar-widget-host gallery         show the widget gallery (running the host if needed)\n"
        "       pellowmar-widget-host list\n"
        "       pellowmar-widget-host add KIND [--family small|large] [--at X,Y] [--configuration JSON]\n"
        "       pellowmar-widget-host remove ID\n"
        "       pellowmar-widget-host move ID --at X,Y\n"
        "       pellowmar-widget-host reload\n"
        "       pellowmar-widget-host help\n"
        "KIND is PellowmarGallerySlot1 ... PellowmarGallerySlot9 or PellowmarGallery.\n"
        "add places a small widget at 0,0 unless --family or --at says otherwise; every\n"
        "widget must stand wholly on one screen.\n"
        "The status is 0 when the host did what was asked and 1 when it refused or\n"
        "could not be reached; 3 when it took a change but gave no answer within two\n"
        "minutes, so that the change may still be made (list shows what it keeps).\n");
}

std::variant<std::monostate, HostCommand, HostHelp, HostGallery, QString> parseHostCommand(const QStringList& arguments)
{
    // No arguments means run the host.
    if (arguments.isEmpty())
        return std::monostate {};
    const QString command = arguments.first();
    const QStringList rest = arguments.mid(1);
    if (command == QLatin1String("help") || command == QLatin1String("--help") || command == QLatin1String("-h"))
        return HostHelp {};
    // A command that takes no arguments but is given some falls through to the unknown-command
    // error at the end.
    if (command == QLatin1String("gallery") && rest.isEmpty())
        return HostGallery {};
    // Only list asks for the reply to be printed as a table.
    if (command == QLatin1String("list") && rest.isEmpty())
        return HostCommand {{{"request", "configurations"}}, true};
    if (command == QLatin1String("reload") && rest.isEmpty())
        return HostCommand {{{"request", "reloadAllTimelines"}}, false};
    if (command == QLatin1String("remove") && rest.size() == 1) {
        if (const auto widget = id(rest[0]))
            return HostCommand {{{"request", "remove"}, {"id", *widget}}, false};
        return QStringLiteral("remove needs a widget id (see list), not \"%1\"").arg(rest[0]);
    }
    // move accepts only ID --at X,Y, in that order.
    if (command == QLatin1String("move")) {
        if (rest.size() != 3 || rest[1] != QLatin1String("--at"))
            return QStringLiteral("move needs an id and --at X,Y");
        const auto widget = id(rest[0]);
        const auto at = point(rest[2]);
        if (!widget || !at)
            return QStringLiteral("move needs an integer id and --at X,Y with integers");
        return HostCommand {{{"request", "move"}, {"id", *widget}, {"position", *at}}, false};
    }
    if (command == QLatin1String("add") && !rest.isEmpty()) {
        QJsonObject request {{"request", "add"}, {"kind", rest[0]}};
        // Options come in name-value pairs after the kind. A repeated option overwrites the
        // earlier value, and a name with no value after it is an error; for example, add K --at
        // 5,5 --family large sets both position and family.
        for (int i = 1; i < rest.size(); i += 2) {
            if (i + 1 >= rest.size())
                return QStringLiteral("%1 needs a value").arg(rest[i]);
            const QString& option = rest[i];
            const QString& value = rest[i + 1];
            if (option == QLatin1String("--family")) {
                request["family"] = value;
            } else if (option == QLatin1String("--at")) {
                const auto at = point(value);
                if (!at)
                    return QStringLiteral("--at needs X,Y with integers, not \"%1\"").arg(value);
                request["position"] = *at;
            } else if (option == QLatin1String("--configuration")) {
                // Invalid JSON and valid JSON that is not an object, such as an array, are both
                // refused.
                const QJsonDocument document = QJsonDocument::fromJson(value.toUtf8());
                if (!document.isObject())
                    return QStringLiteral("--configuration needs a JSON object");
                request["configuration"] = document.object();
            } else {
                return QStringLiteral("unknown option \"%1\"").arg(option);
            }
        }
        return HostCommand {request, false};
    }
    // Quotes the whole argument list, so the message shows what was typed.
    return QStringLiteral("unknown command \"%1\"").arg(arguments.join(' '));
}

// Reports only the options the request left out, read from the reply's family and position; a
// reply lacking them reads as an empty family or as 0,0. The notices are joined with "; ", and
// with none the result is empty.
QString addDefaultsNotice(const QJsonObject& request, const QJsonObject& reply)
{
    QStringList used;
    if (!request.contains("family"))
        used << QStringLiteral("no --family given, so the widget is %1").arg(reply.value("family").toString());
    if (!request.contains("position")) {
        const QJsonObject at = reply.value("position").toObject();
        used << QStringLiteral("no --at given, so it stands at %1,%2").arg(at.value("x").toInt()).arg(at.value("y").toInt());
    }
    return used.join(QStringLiteral("; "));
}

} // namespace pellowmar
