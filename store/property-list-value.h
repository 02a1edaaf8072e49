#pragma once
#include "base/base64.h"
#include "base/date.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace pellowmar {

struct PropertyListValue;
using PropertyListArray = std::vector<PropertyListValue>;
using PropertyListDictionary = std::map<std::string, PropertyListValue>;

// One value a user-defaults domain can hold. Strings are UTF-8.
struct PropertyListValue {
    using Storage = std::variant<std::string, std::int64_t, double, bool, Date, Bytes, PropertyListArray,
        PropertyListDictionary>;

    Storage storage;

    // One constructor per kind, so that a string literal never turns into a
    // boolean and an int never into a double.
    PropertyListValue(std::string text) : storage(std::move(text)) { }
    PropertyListValue(const char* text) : storage(std::string(text)) { }
    PropertyListValue(std::int64_t number) : storage(number) { }
    PropertyListValue(int number) : storage(std::int64_t(number)) { }
    PropertyListValue(double number) : storage(number) { }
    PropertyListValue(bool flag) : storage(flag) { }
    PropertyListValue(Date date) : storage(date) { }
    PropertyListValue(Bytes data) : storage(std::move(data)) { }
    PropertyListValue(PropertyListArray array) : storage(std::move(array)) { }
    PropertyListValue(PropertyListDictionary dictionary) : storage(std::move(dictionary)) { }

    template <typename T> bool holds() const { return std::holds_alternative<T>(storage); }
    template <typename T> const T* get() const { return std::get_if<T>(&storage); }

    bool operator==(const PropertyListValue&) const = default;
};

} // namespace pellowmar
