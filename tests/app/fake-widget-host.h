#pragma once
// A widget host that answers the configurations request with a fixed list, or
// never answers, on a socket in a folder of the test's own.
#include <QByteArray>
#include <QLocalServer>
#include <QString>

namespace pellowmar::test {

class FakeWidgetHost {
public:
    // `answer` is the line sent back to every request; empty: no answer.
    FakeWidgetHost(const QString& socketPath, QByteArray answer);

private:
    QLocalServer server_;
    QByteArray answer_;
};

} // namespace pellowmar::test
