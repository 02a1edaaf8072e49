#pragma once
// The heap memory the program holds, as the C library's allocator takes it
// (each block's usable size and header), counted through the program's own
// operator new and delete, which a program linking this file replaces: for
// tests of the memory a piece of work takes at most, without timing it.
#include <cstddef>

namespace pellowmar::test {

// Watches the heap from its making on.
class HeapPeak {
public:
    HeapPeak();
    // The most the program held at once since, beyond what it held then.
    std::size_t peak() const;
    // What it holds now beyond what it held then.
    std::ptrdiff_t held() const;

private:
    std::size_t base_;
};

} // namespace pellowmar::test
