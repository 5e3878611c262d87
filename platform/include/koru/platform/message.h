// Messages that code below the user interface shows to the user. The desktop
// program installs a message-box hook; the command-line tool writes to
// standard error. Captions are the application title.
#pragma once

#include <functional>
#include <string>

namespace koru::platform {

enum class MessageIcon { kNone, kInformation, kWarning, kError };

using MessageHook =
    std::function<void(const std::string& text, const std::string& caption, MessageIcon icon)>;

// Installs HOOK (an empty function restores the default, standard error).
void set_message_hook(MessageHook hook);

void show_message(const std::string& text, const std::string& caption = "KORU98",
                  MessageIcon icon = MessageIcon::kError);

}  // namespace koru::platform
