/*
 * Gives each hot link a settings key and a built-in address. HotLinkUrl reads the key from the
 * Links section of the settings, with the built-in address passed as the fallback, and turns the
 * result into a URL.
 */
#include "hot_links.h"

#include <string>

#include "koru/platform/settings.h"

namespace koru::app {
namespace {

struct LinkSetting {
  const char* key;
  const char* address;
};

LinkSetting setting_of(HotLink link) {
  switch (link) {
    case HotLink::kPublisher:
      return {"Publisher", "https://www.example.com/fernleaf/"};
    case HotLink::kDemo:
      return {"Demo", "https://www.example.com/fernleaf/koru98-demo.html"};
    case HotLink::kUniversity:
      return {"University", "https://www.example.edu/harbourside/"};
    case HotLink::kSchool:
      return {"School", "https://www.example.edu/harbourside/kerrigan/"};
    case HotLink::kConference:
      return {"Conference", "https://www.example.org/msor/1998/"};
    case HotLink::kMail:
      return {"Mail", "mailto:organisers@example.org?subject=KORU98"};
  }
  return {"", ""};
}

}  // namespace

QUrl HotLinkUrl(HotLink link) {
  const LinkSetting s = setting_of(link);
  // The settings value replaces the built-in address when one is present; the built-in address is
  // passed in as the fallback.
  const std::string value = platform::app_profile_string("Links", s.key, s.address);
  return QUrl(QString::fromStdString(value));
}

}  // namespace koru::app
