#pragma once
#include "content-store/content-error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <cstdint>

namespace pellowmar {

// Where the body of a content reply goes while it arrives. The request takes
// it piece by piece, never more at once than the network stack buffers, and
// never lets more than `limit()` bytes in: a longer body, or a longer
// announced length, fails the request with `overLimit()` before the extra
// bytes reach the sink.
class ReplySink {
public:
    virtual ~ReplySink() = default;
    virtual std::int64_t limit() const = 0;
    virtual ContentError overLimit() const = 0;
    // The next piece of the body, in order, on the request's thread. A
    // failure fails the request.
    virtual QCoro::Task<> take(QByteArray piece) = 0;
};

} // namespace pellowmar
