// Addresses behind the hot areas of the pictures. They belong to the
// publication, so they are settings (section [Links] of the settings store)
// with the sample volume's addresses as defaults.
#pragma once

#include <QUrl>

namespace koru::app {

enum class HotLink { kPublisher, kDemo, kUniversity, kSchool, kConference, kMail };

QUrl HotLinkUrl(HotLink link);

}  // namespace koru::app
