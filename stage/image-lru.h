#pragma once
// Images kept within a byte budget, the least recently used leaving first: the
// bookkeeping shared by the frame and scene caches. Not synchronised; each
// cache guards its own with its lock.
#include <QImage>

#include <cstddef>
#include <functional>
#include <iterator>
#include <list>
#include <unordered_map>
#include <utility>

namespace pellowmar {

// `Tag` is what an entry remembers besides its image, for `eraseIf`.
template <typename Key, typename Tag, typename Hash = std::hash<Key>>
class ImageLRU {
public:
    explicit ImageLRU(std::size_t byteLimit)
        : byteLimit_(byteLimit)
    {
    }

    // The cost of an image: bytes per row times height.
    static std::size_t cost(const QImage& image)
    {
        return static_cast<std::size_t>(image.bytesPerLine()) * static_cast<std::size_t>(image.height());
    }

    // The image, or null; a hit makes the key the most recently used and
    // allocates nothing.
    const QImage* find(const Key& key)
    {
        auto it = entries_.find(key);
        if (it == entries_.end())
            return nullptr;
        order_.splice(order_.end(), order_, it->second.position);
        return &it->second.image;
    }

    // Replaces what the key held. An image costing more than the whole budget
    // is not kept and the key stays empty; otherwise the least recently used
    // entries leave until it fits.
    void insert(const QImage& image, const Key& key, Tag tag)
    {
        const std::size_t imageCost = cost(image);
        if (auto it = entries_.find(key); it != entries_.end())
            erase(it);
        if (imageCost > byteLimit_)
            return;
        while (bytes_ + imageCost > byteLimit_ && !order_.empty())
            erase(entries_.find(order_.front()));
        order_.push_back(key);
        entries_.emplace(key, Entry {image, std::move(tag), imageCost, std::prev(order_.end())});
        bytes_ += imageCost;
    }

    // Drops every entry for which `drop(key, tag)` holds; the order of the
    // others is unchanged.
    template <typename Predicate>
    void eraseIf(Predicate drop)
    {
        for (auto it = order_.begin(); it != order_.end();) {
            auto entry = entries_.find(*it);
            ++it;
            if (drop(entry->first, entry->second.tag))
                erase(entry);
        }
    }

    std::size_t bytes() const { return bytes_; }

private:
    struct Entry {
        QImage image;
        Tag tag;
        std::size_t cost = 0;
        typename std::list<Key>::iterator position;
    };

    void erase(typename std::unordered_map<Key, Entry, Hash>::iterator it)
    {
        bytes_ -= it->second.cost;
        order_.erase(it->second.position);
        entries_.erase(it);
    }

    const std::size_t byteLimit_;
    std::unordered_map<Key, Entry, Hash> entries_;
    std::list<Key> order_; // least recently used first
    std::size_t bytes_ = 0;
};

} // namespace pellowmar
