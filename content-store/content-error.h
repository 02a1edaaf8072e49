#pragma once
#include "base/error.h"

#include <string>

namespace pellowmar {

// A content operation that failed. The message is put together when it is
// asked for, in the interface language current at that moment.
class ContentError : public LocalizedError {
public:
    enum class Kind {
        offline,         // the content service cannot be reached or answers oddly
        refused,         // the service refuses this app, or its content cannot serve it
        damaged,         // a file or a version failed its checks
        manifestChanged, // the service's content version changed during the operation
    };

    static ContentError offline(std::string detail) { return ContentError(Kind::offline, std::move(detail)); }
    static ContentError refused() { return ContentError(Kind::refused); }
    static ContentError damaged() { return ContentError(Kind::damaged); }
    static ContentError manifestChanged() { return ContentError(Kind::manifestChanged); }

    Kind kind() const { return kind_; }
    // What went wrong on the way to the service ("HTTP 404"); empty but for
    // `offline`.
    const std::string& detail() const { return detail_; }

    std::string description() const override;

private:
    explicit ContentError(Kind kind, std::string detail = {})
        : kind_(kind)
        , detail_(std::move(detail))
    {
    }

    Kind kind_;
    std::string detail_;
};

} // namespace pellowmar
