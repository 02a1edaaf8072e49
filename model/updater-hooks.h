#pragma once
// The self-updater as the model reaches it: a performer that needs a newer app
// starts an update check. The shell gives its updater behind this; the views
// bind to `viewObject`.
class QObject;

namespace pellowmar {

class UpdaterHooks {
public:
    virtual ~UpdaterHooks() = default;

    // Starts a user-initiated update check when the updater can check.
    virtual void checkForUpdates() = 0;
    // The object the update views bind to; may be null.
    virtual QObject* viewObject() const = 0;
};

} // namespace pellowmar
