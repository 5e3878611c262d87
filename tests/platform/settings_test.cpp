/*
 * Tests how settings_path chooses the settings file, and how registry_value and the app_profile
 * functions read and write it. The fixture clears KORU98_SETTINGS and the command-line override
 * and points XDG_CONFIG_HOME and HOME into a temporary folder, so the choice depends only on what
 * each test sets. An override from settings_set_override comes before KORU98_SETTINGS, which comes
 * before the user's file.
 */
#include "koru/platform/settings.h"

#include <gtest/gtest.h>

#include "env_guard.h"
#include "koru/platform/profile.h"
#include "temp_dir.h"

namespace koru::platform {
namespace {

using testing::EnvGuard;
using testing::TempDir;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("KORU98_SETTINGS", std::nullopt);
    env.set("XDG_CONFIG_HOME", dir.str() + "/config");
    env.set("HOME", dir.str() + "/home");
    settings_set_override("");
  }
  void TearDown() override { settings_set_override(""); }

  // env is declared before dir, so it is destroyed after it and restores the variables last.
  EnvGuard env;
  TempDir dir;
};

TEST_F(SettingsTest, SearchOrder) {
  // Nothing exists: writes go to the user's file.
  std::string user = dir.str() + "/config/koru98/settings.ini";
  EXPECT_EQ(settings_path(), user);
  // With no file present, settings_path still names the user's file, but settings_exist is false.
  EXPECT_FALSE(settings_exist());

  // A relative XDG_CONFIG_HOME is not a base folder; HOME's .config is.
  env.set("XDG_CONFIG_HOME", "relative/config");
  EXPECT_EQ(settings_path(), dir.str() + "/home/.config/koru98/settings.ini");
  env.set("XDG_CONFIG_HOME", dir.str() + "/config");

  dir.write("config/koru98/settings.ini", "[A]\nk=user\n");
  EXPECT_EQ(settings_path(), user);
  EXPECT_TRUE(settings_exist());

  // Files named explicitly win, even before they exist (so writes go there).
  std::string env_file = dir.str() + "/env.ini";
  env.set("KORU98_SETTINGS", env_file);
  EXPECT_EQ(settings_path(), env_file);
  EXPECT_FALSE(settings_exist());
  std::string cmdline = dir.str() + "/cmdline.ini";
  settings_set_override(cmdline);
  EXPECT_EQ(settings_path(), cmdline);
  settings_set_override("");
  // Clearing the override with "" falls back to KORU98_SETTINGS.
  EXPECT_EQ(settings_path(), env_file);
}

TEST_F(SettingsTest, RegistryValuesAndAppProfile) {
  // registry_value reads the [HKEY_LOCAL_MACHINE\\SOFTWARE\\VELT\\KORU98] section with keys
  // matched regardless of case. An empty value gives "", unlike a missing key. app_profile
  // functions use other sections of the same file, and writing there leaves registry values
  // readable.
  std::string path = dir.write("s.ini",
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELT\\KORU98]\n"
                               "ConfigFile=/srv/koru/index.ini\n"
                               "documentfile=\n"
                               "[HIGHLIGHT]\nStart=<b>\n")
                         .string();
  env.set("KORU98_SETTINGS", path);
  EXPECT_EQ(registry_value("configfile"), "/srv/koru/index.ini");
  EXPECT_EQ(registry_value("documentfile"), "");
  EXPECT_EQ(registry_value("documentURL"), std::nullopt);
  EXPECT_EQ(app_profile_string("highlight", "start", "x"), "<b>");
  EXPECT_EQ(app_profile_string("HIGHLIGHT", "End", "</b>"), "</b>");
  EXPECT_EQ(app_profile_int("HIGHLIGHT", "Count", 7), 7);
  ASSERT_TRUE(app_profile_write("Recent File List", "File1", "/x/a.html"));
  EXPECT_EQ(app_profile_string("Recent File List", "file1", ""), "/x/a.html");
  EXPECT_EQ(registry_value("ConfigFile"), "/srv/koru/index.ini");

  // A missing file is a missing key.
  env.set("KORU98_SETTINGS", dir.str() + "/none.ini");
  EXPECT_EQ(registry_value("ConfigFile"), std::nullopt);
}

TEST_F(SettingsTest, FirstWriteCreatesTheUserFolder) {
  // Writing under kRegistrySection, the section registry_value reads, creates the missing
  // config/koru98 folder and the file in it.
  ASSERT_TRUE(app_profile_write(kRegistrySection, "ConfigFile", "/srv/a.ini"));
  EXPECT_TRUE(settings_exist());
  EXPECT_EQ(settings_path(), dir.str() + "/config/koru98/settings.ini");
  EXPECT_EQ(registry_value("ConfigFile"), "/srv/a.ini");
}

}  // namespace
}  // namespace koru::platform
