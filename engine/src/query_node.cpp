/*
 * Creates, frees and copies QueryNode values, and reads and writes their text. A node owns its
 * text handle and, for wildcard and "&" nodes with a nonzero value, its identifier-list handle.
 * node_copy adds a reference to each of these, so every copy is later released by its own
 * node_free.
 */
#include "query_node.h"

#include <algorithm>
#include <cstring>

namespace velt {
namespace {

// Leaves room for the terminating NUL, so n + 1 still fits the uint16_t size passed to
// handle_alloc.
constexpr std::size_t kMaxText = 65534;  // a handle holds 65535 bytes, NUL included

bool owns_identifier_list(const QueryNode& n) {
  return (n.type == kNodeWildcard || n.type == kNodeAmpersand) && n.value != 0;
}

}  // namespace

QueryNode* node_new() { return new QueryNode; }

void node_free(QueryNode* node) {
  if (node == nullptr) return;
  if (node->text != 0) handle_free(node->text);
  if (owns_identifier_list(*node)) handle_free(node->value);
  delete node;
}

void node_list_free(QueryNode* first) {
  while (first != nullptr) {
    QueryNode* next = first->next;
    node_free(first);
    first = next;
  }
}

QueryNode* node_copy(const QueryNode& node) {
  QueryNode* copy = new QueryNode(node);
  copy->next = nullptr;
  if (copy->text != 0) handle_addref(copy->text);
  if (owns_identifier_list(*copy)) handle_addref(copy->value);
  return copy;
}

std::string node_text(const QueryNode& node) {
  if (node.text == 0) return {};
  const char* p = static_cast<const char*>(handle_get_ptr(node.text));
  if (p == nullptr) return {};
  // strnlen is bounded by the handle's size, so a text without a NUL stops at the handle's end.
  std::string s(p, strnlen(p, handle_size(node.text)));
  handle_release_ptr(node.text);
  return s;
}

bool node_set_text(QueryNode& node, std::string_view text) {
  if (node.text != 0) handle_free(node.text);
  node.text = 0;
  const std::size_t n = std::min(text.size(), kMaxText);
  Handle h = handle_alloc(static_cast<std::uint16_t>(n + 1));
  if (h == 0) return false;
  char* p = static_cast<char*>(handle_get_ptr(h));
  if (p == nullptr) {
    handle_free(h);
    return false;
  }
  std::memcpy(p, text.data(), n);
  p[n] = '\0';
  handle_release_ptr(h);
  node.text = h;
  return true;
}

}  // namespace velt
