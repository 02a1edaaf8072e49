#pragma once
// Why the widget host could not say which widgets are on the desktop, or
// did not take a request.
#include "base/error.h"

namespace pellowmar {

class WidgetCenterError : public LocalizedError {
public:
    enum class Kind {
        hostNotRunning, // nothing listens, or the host went away before answering
        noAnswer, // the host took longer than the time allowed
        unreadableAnswer, // what came back is not a list of widgets
        refused, // the host answered that it did not carry the request out
    };

    explicit WidgetCenterError(Kind kind)
        : kind_(kind)
    {
    }
    Kind kind() const { return kind_; }
    std::string description() const override;

private:
    Kind kind_;
};

} // namespace pellowmar
