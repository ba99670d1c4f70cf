#pragma once
// A non-owning reference to something callable, for callbacks that run many
// times per call (the collision routines' cast operation and per-hit action,
// the paint of a vector shape at each point): no allocation, two pointers,
// one indirect call. The referenced callable must outlive the FnRef, so take
// one as a parameter and never store it; a lambda passed straight as the
// argument lives until the call returns.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace kelv_sim::fn_ref {

template <typename Sig>
class FnRef;

template <typename R, typename... Args>
class FnRef<R(Args...)> {
 public:
  // A plain function.
  template <typename F>
  requires std::is_function_v<F> && std::is_invocable_r_v<R, F&, Args...> FnRef(F& f)
  noexcept  // NOLINT: implicit, like a function pointer
      : call_([](Target t, Args... args) -> R {
          return std::invoke(reinterpret_cast<F*>(t.fn), std::forward<Args>(args)...);
        }) {
    target_.fn = reinterpret_cast<void (*)()>(&f);
  }

  // Any other callable object, referenced (not copied).
  template <typename F>
  requires(!std::is_function_v<std::remove_reference_t<F>> &&
           !std::is_same_v<std::remove_cvref_t<F>, FnRef> &&
           std::is_invocable_r_v<R, std::remove_reference_t<F>&, Args...>) FnRef(F&& f)
  noexcept  // NOLINT: implicit, like a function pointer
      : call_([](Target t, Args... args) -> R {
          return std::invoke(*static_cast<std::remove_reference_t<F>*>(t.obj),
                             std::forward<Args>(args)...);
        }) {
    target_.obj = const_cast<void*>(static_cast<const void*>(std::addressof(f)));
  }

  R operator()(Args... args) const { return call_(target_, std::forward<Args>(args)...); }

 private:
  // An object pointer and a function pointer need not convert to each other.
  union Target {
    void* obj;
    void (*fn)();
  };

  Target target_;
  R (*call_)(Target, Args...);
};

}  // namespace kelv_sim::fn_ref
