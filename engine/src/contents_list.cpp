#include "contents_list.h"

namespace velt {
namespace {

// Appends copies of FROM's terms after *TAIL; returns the new tail link.
QueryNode** append_copies(QueryNode** tail, const QueryNode* from) {
  for (; from != nullptr; from = from->next) {
    *tail = node_copy(*from);
    tail = &(*tail)->next;
  }
  return tail;
}

bool is_contents_term(std::int32_t type) {
  return node_is_word(type) || type == kNodeProximity;
}

}  // namespace

ContentsList* contents_from_query(QueryNode* chain) {
  QueryNode* first = nullptr;
  QueryNode** tail = &first;
  // Terms after a NOT are left out up to the parenthesis that closes the
  // group the NOT stands in, so that excluded words are never marked.
  int not_depth = 0;
  while (chain != nullptr) {
    QueryNode* node = chain;
    chain = chain->next;
    node->next = nullptr;
    switch (node->type) {
      case kNodeNot:
        if (not_depth == 0) not_depth = 1;
        break;
      case kNodeOpen:
        if (not_depth > 0) ++not_depth;
        break;
      case kNodeClose:
        if (not_depth > 0) --not_depth;
        break;
      default:
        break;
    }
    if (not_depth == 0 && is_contents_term(node->type)) {
      *tail = node;
      tail = &node->next;
    } else {
      // Saved search numbers would contribute their search's terms, but no
      // search is ever saved in this engine, so they go with the rest.
      node_free(node);
    }
  }
  if (first == nullptr) return nullptr;
  auto* contents = new ContentsList;
  contents_set_all_fields(*contents);
  contents->terms = first;
  return contents;
}

ContentsList* contents_merge(const ContentsList* a, const ContentsList* b) {
  auto* merged = new ContentsList;
  QueryNode** tail = &merged->terms;
  for (const ContentsList* part : {a, b}) {
    if (part == nullptr) continue;
    for (unsigned i = 0; i < sizeof merged->field_mask; ++i)
      merged->field_mask[i] |= part->field_mask[i];
    tail = append_copies(tail, part->terms);
  }
  return merged;
}

void contents_free(ContentsList* contents) {
  if (contents == nullptr) return;
  node_list_free(contents->terms);
  delete contents;
}

void contents_set_all_fields(ContentsList& contents) {
  for (auto& byte : contents.field_mask) byte = 0xFF;
}

bool contents_has_field(const ContentsList& contents, unsigned field) {
  return field < kFieldMaskBits && (contents.field_mask[field / 8] >> (field % 8) & 1) != 0;
}

void contents_set_field(ContentsList& contents, unsigned field) {
  if (field < kFieldMaskBits)
    contents.field_mask[field / 8] = static_cast<std::uint8_t>(contents.field_mask[field / 8] | (1u << (field % 8)));
}

}  // namespace velt
