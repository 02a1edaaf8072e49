#pragma once
// A scriptable update framework: a test starts it, then plays the framework's
// side (asks the delegate, reports events) and reads what the app asked of it.
#include "updater/update-framework.h"
#include "updater/update-framework-error.h"

#include <functional>
#include <memory>
#include <optional>

namespace pellowmar::test {

struct FakeUpdateFrameworkState {
    UpdateFrameworkDelegate* delegate = nullptr;
    // Set to make the next start throw.
    std::optional<UpdateError> startFailure;
    bool canCheck = true;
    bool inProgress = false;
    int starts = 0;
    int checks = 0;
    int created = 0;
};

class FakeUpdateFramework : public UpdateFramework {
public:
    explicit FakeUpdateFramework(std::shared_ptr<FakeUpdateFrameworkState> state) : state_(std::move(state)) {}

    void start(UpdateFrameworkDelegate& delegate) override
    {
        ++state_->starts;
        if (state_->startFailure)
            throw UpdateFrameworkError(*state_->startFailure);
        state_->delegate = &delegate;
    }
    bool canCheckForUpdates() const override { return state_->delegate && state_->canCheck; }
    void checkForUpdates() override { ++state_->checks; }
    bool sessionInProgress() const override { return state_->inProgress; }

private:
    std::shared_ptr<FakeUpdateFrameworkState> state_;
};

// A factory that makes fakes sharing `state`.
inline UpdateFrameworkFactory fakeUpdateFrameworkFactory(std::shared_ptr<FakeUpdateFrameworkState> state)
{
    return [state]() -> std::unique_ptr<UpdateFramework> {
        ++state->created;
        return std::make_unique<FakeUpdateFramework>(state);
    };
}

} // namespace pellowmar::test
