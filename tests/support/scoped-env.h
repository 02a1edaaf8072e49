#pragma once
#include <optional>
#include <string>

namespace pellowmar::test {

// Sets (or, with no value, unsets) one environment variable and restores its
// previous state when the object goes out of scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

} // namespace pellowmar::test
