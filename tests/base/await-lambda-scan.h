#pragma once
// Finds lambdas with captures written inside a `co_await` expression. GCC 12
// destroys such a closure twice when the coroutine resumes (a heap corruption
// some time later, far from the line at fault), so the code names every
// capturing lambda in a statement of its own before the `co_await` (see
// base/async-worker.h). This reads C++ source text well enough for that rule:
// comments, literals and preprocessor lines are skipped, the statement around
// each `co_await` is found by its brackets, and the lambdas in it are told from
// subscripts, attributes and structured bindings by what stands around their
// brackets.
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar::test {

struct AwaitedLambda {
    // 1-based line of the lambda's opening bracket.
    int line = 0;
    // The capture list as written, without its brackets.
    std::string captures;
};

// The lambdas with a non-empty capture list that stand in the same statement
// as a `co_await`, in source order. Lambdas inside the body of another lambda
// of that statement belong to that lambda's own statements.
std::vector<AwaitedLambda> capturingLambdasInAwaits(std::string_view source);

} // namespace pellowmar::test
