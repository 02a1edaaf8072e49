#pragma once
#include <exception>
#include <string>

namespace pellowmar {

// Base of the error families whose cases carry a user-facing text. The text is
// produced on demand so that it follows the interface language in force when it
// is shown, not when the error was thrown.
class LocalizedError : public std::exception {
public:
    virtual std::string description() const = 0;
    const char* what() const noexcept override;

private:
    mutable std::string what_;
};

} // namespace pellowmar
