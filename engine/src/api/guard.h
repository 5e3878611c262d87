// No exception may leave the C interface: a C caller cannot catch one, and
// an exception that reaches it ends the host program in std::terminate.
// Every exported function runs its body through guarded(), which turns any
// exception (in practice std::bad_alloc when memory runs out) into the
// function's documented failure value. The engine's modules hold their data
// in owning objects and tables that stay consistent at every allocation, so
// the next call works as usual.
#pragma once

#include <type_traits>
#include <utility>

namespace velt {

// Notes that FUNCTION gave up on an exception (trace and report_fatal).
void report_interface_exception(const char* function) noexcept;

// BODY's result, or FAILURE when BODY throws.
template <typename F>
std::invoke_result_t<F> guarded(const char* function, std::invoke_result_t<F> failure,
                                F&& body) noexcept {
  try {
    return std::forward<F>(body)();
  } catch (...) {
    report_interface_exception(function);
    return failure;
  }
}

// The same for a body without a result.
template <typename F>
void guarded(const char* function, F&& body) noexcept {
  static_assert(std::is_void_v<std::invoke_result_t<F>>);
  try {
    std::forward<F>(body)();
  } catch (...) {
    report_interface_exception(function);
  }
}

}  // namespace velt
