#pragma once
// Header only: the test-support library stays free of Qt; the tests that
// include this link Qt Core anyway.
#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace pellowmar::test {

// Collects what the program writes to its log, as "category: message", while
// it lives; the previous handler comes back afterwards.
class LogCapture {
public:
    LogCapture()
    {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            lines().push_back(std::string(context.category ? context.category : "") + ": " + message.toStdString());
        });
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> captured;
        return captured;
    }

private:
    QtMessageHandler previous_;
};

} // namespace pellowmar::test
