#pragma once
// The scene pool of a catalog, its scenes, story scenes and performer scenes
// in this order, walked where the lists lie: a catalog may list hundreds of
// thousands of scenes, and a copy of them all (ContentCatalog::allScenes) for
// one walk would take as much memory again.
#include "content/content-catalog.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <span>
#include <vector>

namespace pellowmar {

class ScenePool {
public:
    // No scenes.
    ScenePool() = default;
    // The pool of one list, or of a catalog; each must outlive the pool.
    ScenePool(const std::vector<WorldScene>& scenes)
        : lists_ {std::span(scenes)}
    {
    }
    ScenePool(std::initializer_list<WorldScene> scenes)
        : lists_ {std::span(scenes.begin(), scenes.size())}
    {
    }
    ScenePool(const ContentCatalog& catalog)
        : lists_ {std::span(catalog.scenes), std::span(catalog.storyScenes), std::span(catalog.performerScenes)}
    {
    }

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = WorldScene;
        using difference_type = std::ptrdiff_t;
        using pointer = const WorldScene*;
        using reference = const WorldScene&;

        Iterator() = default;
        Iterator(const ScenePool* pool, std::size_t list)
            : pool_(pool)
            , list_(list)
        {
            skipEnded();
        }

        reference operator*() const { return pool_->lists_[list_][at_]; }
        pointer operator->() const { return &**this; }
        Iterator& operator++()
        {
            ++at_;
            skipEnded();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return list_ == other.list_ && at_ == other.at_; }

    private:
        // On to the next list while this one is missing or walked.
        void skipEnded()
        {
            while (list_ < lists && at_ >= pool_->lists_[list_].size()) {
                ++list_;
                at_ = 0;
            }
        }

        const ScenePool* pool_ = nullptr;
        std::size_t list_ = lists;
        std::size_t at_ = 0;
    };

    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, lists); }
    std::size_t size() const
    {
        std::size_t total = 0;
        for (const auto list : lists_)
            total += list.size();
        return total;
    }

private:
    static constexpr std::size_t lists = 3;
    std::array<std::span<const WorldScene>, lists> lists_ {};
};

} // namespace pellowmar
