#pragma once
#include "base/error.h"

#include <exception>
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
    // `offline` for a cause of ours, given as its source text in the interface
    // table ("连接被拒绝").
    static ContentError offlineBecause(std::string causeSource)
    {
        return ContentError(Kind::offline, std::move(causeSource), true);
    }
    // `offline` because a transfer took too long: nothing came for the
    // request's time-out, or it fell below the least pace of a transfer.
    static ContentError timedOut() { return offlineBecause("传输超时"); }
    // `offline` because the service sent a request on to another origin,
    // where it is not followed.
    static ContentError redirectedAway() { return offlineBecause("请求被转到了其他地址"); }
    static ContentError refused() { return ContentError(Kind::refused); }
    static ContentError damaged() { return ContentError(Kind::damaged); }
    static ContentError manifestChanged() { return ContentError(Kind::manifestChanged); }

    Kind kind() const { return kind_; }
    // What went wrong on the way to the service ("HTTP 404"); empty but for
    // `offline`. Our own causes are given as their source texts.
    const std::string& detail() const { return detail_; }

    std::string description() const override;

private:
    explicit ContentError(Kind kind, std::string detail = {}, bool detailIsSourceText = false)
        : kind_(kind)
        , detail_(std::move(detail))
        , detailIsSourceText_(detailIsSourceText)
    {
    }

    Kind kind_;
    std::string detail_;
    // The detail is looked up in the interface language when described; a
    // detail from the network stack is shown as it came.
    bool detailIsSourceText_ = false;
};

// Whether trying the same content operation again cannot mend `failure` while
// the content service publishes what it publishes now: content that failed
// its checks (`damaged`, which the sync remembers for the version), or a
// refusal (`refused`: of this app, or of what it asked for). A network
// failure, a version that changed meanwhile, the file system's errors and a
// cancellation may pass on another try; null is no failure.
bool retryCannotMend(const std::exception_ptr& failure);

} // namespace pellowmar
