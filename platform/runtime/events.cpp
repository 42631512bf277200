/*
 * Implements delegates, the binding of handlers to event sources, the installable yield and the
 * emergency cleanup hook. A delegate holds its target weakly only with flag 1, and strongly
 * otherwise. The yield routines sit in plain function pointers that RuntimeSetYield fills. The
 * cleanup routine sits in a lock-free atomic, so a signal handler can read it at any moment.
 */
#include "platform/runtime/events.h"

#include <atomic>

namespace platform {

namespace {

void (*installedYield)() = nullptr;
bool (*installedTakeStopRequest)() = nullptr;
// Read from a signal handler: lock-free, and set before any handler may run.
std::atomic<void (*)() noexcept> emergencyCleanup{nullptr};
static_assert(std::atomic<void (*)() noexcept>::is_always_lock_free);

}  // namespace

Delegate::Delegate(Code invoker, Code method, Object* target, int flags)
    : invoker_(invoker), method_(method), flags_(flags) {
  // Any flag other than 1 holds the target strongly; Target() tests the same value, so the two
  // always agree.
  if (flags == 1)
    weakTarget_ = WeakRef<Object>(target);
  else
    strongTarget_ = Ref<Object>(target);
}

Ref<Delegate> RuntimeCreateDelegate(Code invoker, Code method, Object* target, const char* /*signature*/, int flags) {
  return New<Delegate>(invoker, method, target, flags);
}

void RuntimeAddEventHandler(const Ref<EventSource>& source, std::size_t eventNumber, DispatchRoutine dispatch,
                            const Ref<Delegate>& delegate) {
  // Duplicates are not checked: one delegate bound twice to an event runs twice per raise, in
  // binding order.
  source->handlers_.push_back({eventNumber, dispatch, delegate});
}

void RuntimeSetYield(void (*yield)(), bool (*takeStopRequest)()) {
  installedYield = yield;
  installedTakeStopRequest = takeStopRequest;
}

void RuntimeYield() {
  if (installedYield) installedYield();
}

bool RuntimeYieldOrStop() {
  RuntimeYield();
  // The yield runs first, so a stop requested during it is taken in this same call.
  return installedTakeStopRequest && installedTakeStopRequest();
}

void RuntimeSetEmergencyCleanup(void (*cleanup)() noexcept) { emergencyCleanup = cleanup; }

void RuntimeEmergencyCleanup() noexcept {
  if (void (*cleanup)() noexcept = emergencyCleanup.load()) cleanup();
}

}  // namespace platform
