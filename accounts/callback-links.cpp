/*
 * Lets callers register callbacks that bid for incoming link text, and offers each link to them in
 * registration order until one accepts it. Entries live in one shared list. Each Registration
 * holds its entry and a weak reference back to that list, so a registration dropped after its
 * CallbackLinks is gone only releases its own entry.
 */
#include "accounts/callback-links.h"

#include <algorithm>
#include <vector>

namespace pellowmar {

struct CallbackLinks::Claims {
    std::vector<std::shared_ptr<Registration::Entry>> entries;
};

struct CallbackLinks::Registration::Entry {
    Claim claim;
    std::weak_ptr<Claims> owner;
};

CallbackLinks::Registration::Registration(std::shared_ptr<Entry> entry)
    : entry_(std::move(entry))
{
}

CallbackLinks::Registration::~Registration()
{
    withdraw();
}

CallbackLinks::Registration::Registration(Registration&& other) noexcept
    : entry_(std::move(other.entry_))
{
}

CallbackLinks::Registration& CallbackLinks::Registration::operator=(Registration&& other) noexcept
{
    // Guards against self-move: withdrawing first would erase the very entry being kept.
    if (this != &other) {
        withdraw();
        entry_ = std::move(other.entry_);
    }
    return *this;
}

void CallbackLinks::Registration::withdraw()
{
    if (!entry_)
        return;
    // When the list has already gone with its CallbackLinks, only the entry itself is released.
    if (const auto claims = entry_->owner.lock())
        std::erase(claims->entries, entry_);
    entry_.reset();
}

CallbackLinks::CallbackLinks()
    : claims_(std::make_shared<Claims>())
{
}

CallbackLinks::~CallbackLinks() = default;

CallbackLinks::Registration CallbackLinks::claim(Claim claim)
{
    auto entry = std::make_shared<Registration::Entry>(Registration::Entry { std::move(claim), claims_ });
    claims_->entries.push_back(entry);
    return Registration(std::move(entry));
}

bool CallbackLinks::offer(std::string_view link)
{
    // A copy: a claim that takes the link may end the request that made it.
    const auto entries = claims_->entries;
    // any_of stops at the first claim that returns true, so later claims never see that link.
    return std::any_of(entries.begin(), entries.end(), [link](const auto& entry) { return entry->claim(link); });
}

} // namespace pellowmar
