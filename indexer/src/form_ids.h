// Distinct word forms numbered in order of first occurrence: the table the
// vocabulary and the streamed build both intern forms into.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "koru/indexer/paged_index.h"

namespace koru::indexer {

// Gives every distinct form an id, in order of first occurrence. Open
// addressing, at most half full. The forms are copied end to end into one
// buffer: comparing against them then stays in a small, dense block rather
// than in the corpus's texts scattered over memory. A slot keeps where its
// form is, so that a hit costs one look into the buffer.
class FormIds {
 public:
  FormIds() : slots_(1024, Slot{0, kEmpty, 0, 0}) {}

  // The id of FORM, whose hash is H; a new form gets the next id.
  std::uint32_t intern(std::string_view form, std::uint32_t h) {
    std::size_t i = h & (slots_.size() - 1);
    for (; slots_[i].id != kEmpty; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[i];
      if (s.hash == h && s.size == form.size() && std::memcmp(bytes_.data() + s.start, form.data(), s.size) == 0)
        return s.id;
    }
    if (bytes_.size() + form.size() > 0xFFFFFFFFu) throw IndexError("too many distinct words");
    const auto id = static_cast<std::uint32_t>(starts_.size());
    const auto start = static_cast<std::uint32_t>(bytes_.size());
    starts_.push_back(start);
    bytes_ += form;
    if (2 * starts_.size() > slots_.size()) {
      grow();
      for (i = h & (slots_.size() - 1); slots_[i].id != kEmpty; i = (i + 1) & (slots_.size() - 1)) {
      }
    }
    slots_[i] = {h, id, start, static_cast<std::uint32_t>(form.size())};
    return id;
  }

  std::uint32_t size() const { return static_cast<std::uint32_t>(starts_.size()); }
  std::string_view form(std::uint32_t id) const {
    const std::size_t end = id + 1 < starts_.size() ? starts_[id + 1] : bytes_.size();
    return std::string_view(bytes_).substr(starts_[id], end - starts_[id]);
  }

 private:
  struct Slot {
    std::uint32_t hash, id, start, size;
  };
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

  void grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{0, kEmpty, 0, 0});
    old.swap(slots_);
    for (const Slot& s : old) {
      if (s.id == kEmpty) continue;
      std::size_t i = s.hash & (slots_.size() - 1);
      while (slots_[i].id != kEmpty) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  std::string bytes_;                  // every form, end to end
  std::vector<std::uint32_t> starts_;  // by id
};

}  // namespace koru::indexer
