#pragma once
#include "base/error.h"

#include <string>

namespace pellowmar {

// The content model's failures. The description is the user-facing message in
// the interface language in force when it is asked for.
class ProductError : public LocalizedError {
public:
    enum class Kind { invalidContent, storageUnavailable, invalidComposition };

    explicit ProductError(Kind kind) : kind_(kind) {}
    static ProductError invalidContent() { return ProductError(Kind::invalidContent); }
    static ProductError storageUnavailable() { return ProductError(Kind::storageUnavailable); }
    static ProductError invalidComposition() { return ProductError(Kind::invalidComposition); }

    Kind kind() const { return kind_; }
    bool operator==(const ProductError& other) const { return kind_ == other.kind_; }

    // The Simplified Chinese source text of the message.
    static const char* sourceText(Kind kind);
    std::string description() const override;

private:
    Kind kind_;
};

} // namespace pellowmar
