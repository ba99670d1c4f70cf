#pragma once
// A non-owning reference to something callable, for the callbacks of the
// collision routines (the cast operation, the per-hit action): no allocation,
// one indirect call. The referenced callable must outlive the FnRef, so take
// one as a parameter and never store it.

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
      : fn_(reinterpret_cast<void (*)()>(&f)), call_([](Target t, Args... args) -> R {
          return std::invoke(reinterpret_cast<F*>(t.fn), std::forward<Args>(args)...);
        }) {}

  // Any other callable object, referenced (not copied).
  template <typename F>
  requires(!std::is_function_v<std::remove_reference_t<F>> &&
           !std::is_same_v<std::remove_cvref_t<F>, FnRef> &&
           std::is_invocable_r_v<R, std::remove_reference_t<F>&, Args...>) FnRef(F&& f)
  noexcept  // NOLINT: implicit, like a function pointer
      : obj_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](Target t, Args... args) -> R {
          return std::invoke(*static_cast<std::remove_reference_t<F>*>(t.obj),
                             std::forward<Args>(args)...);
        }) {}

  R operator()(Args... args) const { return call_(target(), std::forward<Args>(args)...); }

 private:
  union Target {
    void* obj;
    void (*fn)();
  };
  Target target() const {
    Target t;
    if (obj_)
      t.obj = obj_;
    else
      t.fn = fn_;
    return t;
  }

  void* obj_ = nullptr;
  void (*fn_)() = nullptr;
  R (*call_)(Target, Args...);
};

}  // namespace kelv_sim::fn_ref
