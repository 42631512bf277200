// Seams: values of the platform that tests replace (the clocks, the lock wait and its hooks,
// the user's dialogs and stop key). Each setter returns a SeamScope, which puts back the value
// that was in place before it when it ends: a test cannot leave a seam set for the next one,
// even when a failed assertion ends it early, and scopes of one seam nest. The application
// sets none (each seam's default is the real thing); a program that replaces one for its whole
// life holds the scope in main, as the test programs hold their clock.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace platform {

class [[nodiscard]] SeamScope {
 public:
  // Replaces the seam's value. The value before is kept first, so that a setter that throws
  // leaves the seam as it was.
  template <typename T>
  SeamScope(T& seam, std::type_identity_t<T> value)
      : restore_([&seam, previous = seam]() mutable { seam = std::move(previous); }) {
    static_assert(std::is_nothrow_move_assignable_v<T>, "putting a value back must not throw");
    seam = std::move(value);
  }
  SeamScope(SeamScope&& other) noexcept : restore_(std::exchange(other.restore_, nullptr)) {}
  // Scopes of one seam end in the reverse order of their start; an assignment would end the
  // scope it overwrites out of turn, after the other had already replaced the value.
  SeamScope& operator=(SeamScope&&) = delete;
  ~SeamScope() {
    if (restore_) restore_();
  }

 private:
  std::function<void()> restore_;  // empty once moved from
};

}  // namespace platform
