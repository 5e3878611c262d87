/*
 * Builds the start-up preload file. It fills a fixed header of kPreloadHeaderBytes zero bytes with
 * a marker, the textbase name, some fixed values, the highest defined field and the text count.
 * Each non-empty section is then appended after the header, and the header records where that
 * section starts and how long it is.
 */
#include "koru/indexer/preload_writer.h"

#include <cstring>

#include "coding.h"
#include "definition.h"
#include "koru/indexer/paged_index.h"

namespace koru::indexer {
namespace {

// Header offset of each section's 6-byte descriptor (a u32 file offset followed by a u16 length),
// indexed by section. The loop below reads one entry per section, so every slot of
// PreloadSectionBytes needs an entry here.
constexpr std::size_t kDescriptorAt[5] = {268, 274, 280, 292, 304};

}  // namespace

std::string build_preload(const Corpus& corpus, const PreloadSectionBytes& sections) {
  return build_preload(corpus.name, corpus.fields, corpus.text_count(), sections);
}

std::string build_preload(const std::string& name, const FieldSet& fields, std::uint32_t text_count,
                          const PreloadSectionBytes& sections) {
  // The name is copied into zero-filled header bytes, so an embedded NUL could not be told apart
  // from the padding.
  if (name.empty() || name.size() > velt::kTextbaseNameMax ||
      name.find('\0') != std::string::npos)
    throw IndexError("the textbase name \"" + name + "\" must have 1 to 8 characters");
  std::string out(kPreloadHeaderBytes, '\0');
  auto* p = reinterpret_cast<unsigned char*>(out.data());
  velt::encode_u32(p, 0xFFFFFFFFu);
  std::memcpy(p + 4, name.data(), name.size());
  velt::encode_u16(p + 14, 0x0300);
  p[16] = 24;
  velt::encode_u16(p + 17, static_cast<std::uint16_t>(fields.highest_defined()));
  velt::encode_u32(p + 260, text_count);
  for (std::size_t s = 0; s < sections.size(); ++s) {
    // The descriptor holds the length in a u16, so a section is limited to 65535 bytes.
    if (sections[s].size() > 0xFFFF)
      throw IndexError("start-up section " + std::string(1, static_cast<char>('A' + s)) + " has " +
                       std::to_string(sections[s].size()) + " bytes; it holds at most 65535");
    // An empty section keeps an all-zero descriptor and adds no bytes.
    if (sections[s].empty()) continue;
    // The offset is the file size before the section is appended. For example, sections of 100 and
    // 50 bytes start at kPreloadHeaderBytes and kPreloadHeaderBytes + 100.
    velt::encode_u32(reinterpret_cast<unsigned char*>(out.data()) + kDescriptorAt[s],
                     static_cast<std::uint32_t>(out.size()));
    velt::encode_u16(reinterpret_cast<unsigned char*>(out.data()) + kDescriptorAt[s] + 4,
                     static_cast<std::uint16_t>(sections[s].size()));
    out += sections[s];
  }
  return out;
}

}  // namespace koru::indexer
