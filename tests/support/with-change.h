#pragma once
// Cases of a rule table start from one state and differ in a field or two:
//   with(published(), [](auto& f) { f.busy = true; })

namespace pellowmar::test {

// A copy of `value` with `change` applied to it.
template <class T, class Change>
T with(T value, Change change)
{
    change(value);
    return value;
}

} // namespace pellowmar::test
