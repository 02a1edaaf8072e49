#pragma once
// Stands between the app and the real widget host on the host's socket: every
// connection is passed on to the host as it is, except that a reload is
// refused, as a host answers a line it did not take, while the test says so.
// The host's own socket is moved aside meanwhile and put back at the end.
#include <QLocalServer>
#include <QString>

namespace pellowmar::test {

class RefusingHostProxy {
public:
    explicit RefusingHostProxy(QString socketPath);
    ~RefusingHostProxy();
    RefusingHostProxy(const RefusingHostProxy&) = delete;
    RefusingHostProxy& operator=(const RefusingHostProxy&) = delete;

    bool listening() const { return server_.isListening(); }
    void refuseReloads(bool refuse) { refusing_ = refuse; }
    int refusedReloads() const { return refused_; }
    int passedReloads() const { return passed_; }

private:
    void serve(class QLocalSocket* app);

    QString path_;
    QString hostPath_;
    QLocalServer server_;
    bool refusing_ = false;
    int refused_ = 0;
    int passed_ = 0;
};

} // namespace pellowmar::test
