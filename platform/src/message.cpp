/*
 * Routes user-facing messages to an installable hook, or to stderr when none is set.
 */
#include "koru/platform/message.h"

#include <cstdio>
#include <mutex>

namespace koru::platform {
namespace {

std::mutex hook_mutex;
MessageHook& hook() {
  static MessageHook h;
  return h;
}

}  // namespace

void set_message_hook(MessageHook h) {
  std::lock_guard<std::mutex> lock(hook_mutex);
  hook() = std::move(h);
}

void show_message(const std::string& text, const std::string& caption, MessageIcon icon) {
  MessageHook h;
  {
    std::lock_guard<std::mutex> lock(hook_mutex);
    // The hook is copied under the lock and called after releasing it, so a hook may call
    // set_message_hook without deadlocking.
    h = hook();
  }
  if (h) {
    h(text, caption, icon);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}

}  // namespace koru::platform
