#pragma once
#include <QString>
#include <QStringList>

namespace pellowmar {

// What the update framework needs of the running app: a quit that goes through
// the app's own termination (which waits for an update's preparation), and a
// start of the freshly installed program once this process is on its way out.
class AppProcessControl {
public:
    virtual ~AppProcessControl() = default;

    virtual void requestQuit() = 0;
    // Starts `program` detached, telling it to wait for this process to end.
    virtual bool relaunch(const QString& program) = 0;
};

// The plain Qt form: quits the application's event loop, and passes
// "--relaunch-after-process <pid>" to the new instance.
class QtAppProcessControl : public AppProcessControl {
public:
    void requestQuit() override;
    bool relaunch(const QString& program) override;
};

} // namespace pellowmar
