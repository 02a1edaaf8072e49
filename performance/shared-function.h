#pragma once
// A callable whose captured state is shared rather than copied. Round plans are
// wrapped by overlays entry by entry and copied into caches; with a plain
// std::function every copy would duplicate the captured frames, documents and
// stages, so the plan data is captured once (one allocation per callable) and
// handed around by reference count.
#include <memory>
#include <type_traits>
#include <utility>

namespace pellowmar {

template <class Signature>
class SharedFunction;

template <class R, class... Args>
class SharedFunction<R(Args...)> {
public:
    SharedFunction() = default;

    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, SharedFunction> && std::is_invocable_r_v<R, const std::decay_t<F>&, Args...>)
    SharedFunction(F&& function) // NOLINT: implicit, so that lambdas convert like std::function
        : function_(std::make_shared<const Holder<std::decay_t<F>>>(std::forward<F>(function)))
    {
    }

    R operator()(Args... args) const { return function_->call(std::forward<Args>(args)...); }
    explicit operator bool() const { return function_ != nullptr; }

private:
    struct Callable {
        virtual ~Callable() = default;
        virtual R call(Args... args) const = 0;
    };
    template <class F>
    struct Holder final : Callable {
        explicit Holder(F f)
            : function(std::move(f))
        {
        }
        R call(Args... args) const override { return function(std::forward<Args>(args)...); }
        F function;
    };

    std::shared_ptr<const Callable> function_;
};

} // namespace pellowmar
