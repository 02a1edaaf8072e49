#pragma once
// The account store as the model reaches it: the model only reads where the
// account flow is and cancels it when the user navigates away. The shell gives
// the real account store behind this; the views bind to `viewObject`.
class QObject;

namespace pellowmar {

class AccountHooks {
public:
    virtual ~AccountHooks() = default;

    // Someone is signed in.
    virtual bool signedIn() const = 0;
    // The account flow shows its main page (not a sign-in step or a
    // confirmation).
    virtual bool onMainPage() const = 0;
    // An account operation runs.
    virtual bool busy() const = 0;
    // Cancels the running account operation and returns the flow to its main
    // page.
    virtual void cancelFlow() = 0;
    // The object the account views bind to; may be null.
    virtual QObject* viewObject() const = 0;
};

} // namespace pellowmar
