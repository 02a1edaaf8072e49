#pragma once
#include <QByteArray>
#include <QList>

#include <string_view>
#include <vector>

namespace pellowmar {

// A reply body as the network delivered it: the pieces kept apart, so that
// receiving a large object costs the receiving thread no copy into one growing
// buffer. Whoever needs it whole joins it, on a worker where it is large.
class ContentBody {
public:
    void append(QByteArray piece)
    {
        size_ += piece.size();
        if (!piece.isEmpty())
            pieces_.append(std::move(piece));
    }

    qsizetype size() const { return size_; }

    // The whole body; no copy when it arrived in one piece.
    QByteArray joined() const
    {
        if (pieces_.size() == 1)
            return pieces_.front();
        QByteArray whole;
        whole.reserve(size_);
        for (const QByteArray& piece : pieces_)
            whole.append(piece);
        return whole;
    }

    // The pieces in order, for hashing and writing without joining them.
    std::vector<std::string_view> pieces() const
    {
        std::vector<std::string_view> views;
        views.reserve(std::size_t(pieces_.size()));
        for (const QByteArray& piece : pieces_)
            views.emplace_back(piece.constData(), std::size_t(piece.size()));
        return views;
    }

private:
    QList<QByteArray> pieces_;
    qsizetype size_ = 0;
};

} // namespace pellowmar
