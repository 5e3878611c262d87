/*
 * Checks that show_message prints "KORU98: text", or "caption: text" when a caption is given, to
 * standard error, and that a hook set with set_message_hook takes that output instead until it is
 * cleared with nullptr. It also checks that trace prints nothing until KORU98_TRACE names a file
 * to append to, or is "1" for standard error, with trace_reset needed after each change of the
 * variable.
 */
#include "koru/platform/message.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "env_guard.h"
#include "koru/platform/trace.h"
#include "temp_dir.h"

namespace koru::platform {
namespace {

TEST(Message, DefaultWritesToStandardError) {
  ::testing::internal::CaptureStderr();
  show_message("Error occured while database initializing!");
  // The caption takes the place of the "KORU98" prefix, and the icon leaves no mark in the printed
  // text.
  show_message("low space", "Reader", MessageIcon::kWarning);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "KORU98: Error occured while database initializing!\nReader: low space\n");
}

TEST(Message, HookReceivesEverythingUntilRemoved) {
  std::vector<std::string> seen;
  set_message_hook([&](const std::string& text, const std::string& caption, MessageIcon icon) {
    // The icon is recorded as its integer value, so kInformation shows up as 1 in "T|a|1".
    seen.push_back(caption + "|" + text + "|" + std::to_string(static_cast<int>(icon)));
  });
  ::testing::internal::CaptureStderr();
  show_message("a", "T", MessageIcon::kInformation);
  set_message_hook(nullptr);
  show_message("b");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "KORU98: b\n");
  EXPECT_EQ(seen, (std::vector<std::string>{"T|a|1"}));
}

TEST(Trace, SilentUnlessAskedThenAppends) {
  koru::testing::TempDir dir;
  koru::testing::EnvGuard env;
  env.set("KORU98_TRACE", std::nullopt);
  // trace_reset follows every env.set so that trace reads KORU98_TRACE again; without it the
  // earlier setting would stay in force.
  trace_reset();
  ::testing::internal::CaptureStderr();
  trace("quiet %d", 1);
  EXPECT_FALSE(trace_enabled());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  std::string file = dir.write("trace.log", "old\n").string();
  env.set("KORU98_TRACE", file);
  trace_reset();
  trace("velt: error %d", 7);
  trace("ends with newline\n");
  trace("%s", std::string(5000, 'x').c_str());  // longer than a line buffer
  std::string log = koru::testing::read_file(file);
  // 36 is the length of "old\n" (4), "velt: error 7\n" (14) and "ends with newline\n" (18). The
  // old content is kept, and a newline is added only where the message lacks one.
  EXPECT_EQ(log.substr(0, 36), "old\nvelt: error 7\nends with newline\n");
  EXPECT_EQ(log.substr(36), std::string(5000, 'x') + "\n");

  env.set("KORU98_TRACE", "1");
  trace_reset();
  ::testing::internal::CaptureStderr();
  trace("to stderr");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to stderr\n");
  // Tracing is switched off again so later tests start silent.
  env.set("KORU98_TRACE", std::nullopt);
  trace_reset();
}

}  // namespace
}  // namespace koru::platform
