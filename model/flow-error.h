#pragma once
// The error a locate run ends with when widgets never confirmed the
// arrangement it published.
#include <exception>
#include <utility>
#include <vector>

namespace pellowmar {

class FlowError : public std::exception {
public:
    static FlowError notRead(std::vector<int> slotList) { return FlowError(std::move(slotList)); }

    // The 0-based slots without a receipt, in the published widget order.
    const std::vector<int>& slotList() const { return slotList_; }
    const char* what() const noexcept override { return "widgets did not read the arrangement"; }

private:
    explicit FlowError(std::vector<int> slotList)
        : slotList_(std::move(slotList))
    {
    }
    std::vector<int> slotList_;
};

} // namespace pellowmar
