#pragma once
// A callable whose captured state is shared rather than copied. Round plans are
// wrapped by overlays entry by entry and copied into caches; with a plain
// std::function every copy would duplicate the captured frames, documents and
// stages, so the plan data is captured once and handed around by reference count.
#include <functional>
#include <memory>
#include <utility>

namespace pellowmar {

template <class Signature>
class SharedFunction;

template <class R, class... Args>
class SharedFunction<R(Args...)> {
public:
    SharedFunction() = default;

    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, SharedFunction> && std::is_invocable_r_v<R, const F&, Args...>)
    SharedFunction(F&& function) // NOLINT: implicit, so that lambdas convert like std::function
        : function_(std::make_shared<const std::function<R(Args...)>>(std::forward<F>(function)))
    {
    }

    R operator()(Args... args) const { return (*function_)(std::forward<Args>(args)...); }
    explicit operator bool() const { return function_ && *function_; }

private:
    std::shared_ptr<const std::function<R(Args...)>> function_;
};

} // namespace pellowmar
