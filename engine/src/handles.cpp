#include "handles.h"

#include <cstring>
#include <limits>
#include <new>

#include "descriptor_table.h"
#include "koru/platform/trace.h"
#include "report.h"
#include "scratch_store.h"

namespace velt {
namespace {

struct HandleDescriptor {
  std::int32_t references = 0;
  std::uint16_t size = 0;
  HandleState state = HandleState::kFree;
  unsigned char* data = nullptr;  // in memory (every state but swapped)
  ScratchDescriptor copy = 0;     // swapped: where the bytes are parked
  Handle newer = 0;               // towards the head of the use list
  Handle older = 0;               // towards the tail
};

DescriptorTable<HandleDescriptor> g_handles;
Handle g_head = 0;  // most recently allocated, locked or accessed

// Data blocks are never empty, so that a handle of size 0 still has a
// pointer to hand out.
unsigned char* new_block(std::uint16_t size) {
  return new (std::nothrow) unsigned char[size == 0 ? 1 : size];
}

void link_at_head(Handle h, HandleDescriptor* d) {
  d->newer = 0;
  d->older = g_head;
  if (HandleDescriptor* old = g_handles.get(g_head)) old->newer = h;
  g_head = h;
}

void unlink(HandleDescriptor* d) {
  if (HandleDescriptor* n = g_handles.get(d->newer))
    n->older = d->older;
  else
    g_head = d->older;
  if (HandleDescriptor* o = g_handles.get(d->older)) o->newer = d->newer;
  d->newer = d->older = 0;
}

void move_to_head(Handle h, HandleDescriptor* d) {
  if (g_head == h) return;
  unlink(d);
  link_at_head(h, d);
}

Handle new_handle(std::uint16_t size, HandleState state) {
  Handle h = g_handles.alloc();
  HandleDescriptor* d = g_handles.get(h);
  if (!d) return 0;
  d->data = new_block(size);
  if (!d->data) {
    g_handles.release(h);
    return 0;
  }
  d->references = 1;
  d->size = size;
  d->state = state;
  link_at_head(h, d);
  return h;
}

// Reads a swapped handle's bytes back into memory and frees its copy. On
// failure the handle stays swapped, so that a later attempt may succeed.
bool bring_back(HandleDescriptor* d) {
  unsigned char* block = new_block(d->size);
  if (!block) return false;
  if (d->copy && !scratch_read(block, d->size, d->copy)) {
    delete[] block;
    return false;
  }
  scratch_free(d->copy);
  d->copy = 0;
  d->data = block;
  return true;
}

}  // namespace

Handle handle_alloc(std::uint16_t size) { return new_handle(size, HandleState::kLocked); }

Handle handle_alloc_zeroed(std::uint16_t count, std::uint16_t elem_size) {
  std::uint32_t bytes = std::uint32_t{count} * elem_size;
  if (bytes > std::numeric_limits<std::uint16_t>::max()) {
    // Taken in 16 bits the product would wrap and give a short block.
    koru::platform::trace("velt: handle of %u x %u bytes refused", count, elem_size);
    return 0;
  }
  Handle h = handle_alloc(static_cast<std::uint16_t>(bytes));
  if (HandleDescriptor* d = g_handles.get(h)) std::memset(d->data, 0, bytes);
  return h;
}

Handle handle_alloc_swappable(std::uint16_t size) {
  return new_handle(size, HandleState::kInUse);
}

void* handle_get_ptr(Handle h) {
  HandleDescriptor* d = g_handles.get(h);
  if (!d) return nullptr;
  switch (d->state) {
    case HandleState::kSwapped:
      if (!bring_back(d)) return nullptr;
      break;
    case HandleState::kInUse:
      report_error(23);
      return nullptr;
    default:
      // A swappable handle simply stays where it is: locked, it becomes a
      // fixed handle from now on.
      break;
  }
  d->state = HandleState::kLocked;
  move_to_head(h, d);
  return d->data;
}

void* handle_access(Handle h) {
  HandleDescriptor* d = g_handles.get(h);
  if (!d) return nullptr;
  switch (d->state) {
    case HandleState::kLocked:
      break;
    case HandleState::kSwapped:
      if (!bring_back(d)) return nullptr;
      d->state = HandleState::kInUse;
      break;
    case HandleState::kSwappable:
    case HandleState::kInUse:
      d->state = HandleState::kInUse;
      break;
    default:
      return nullptr;
  }
  move_to_head(h, d);
  return d->data;
}

void handle_release_ptr(Handle h) {
  HandleDescriptor* d = g_handles.get(h);
  if (!d) return;
  if (d->state == HandleState::kLocked)
    d->state = HandleState::kUnlocked;
  else if (d->state == HandleState::kInUse)
    d->state = HandleState::kSwappable;
}

Handle handle_addref(Handle h) {
  HandleDescriptor* d = g_handles.get(h);
  if (d && d->references < std::numeric_limits<std::int32_t>::max()) ++d->references;
  return h;
}

void handle_free(Handle h) {
  HandleDescriptor* d = g_handles.get(h);
  if (!d) return;
  if (--d->references > 0) return;
  if (d->state == HandleState::kSwapped)
    scratch_free(d->copy);
  else
    delete[] d->data;
  unlink(d);
  g_handles.release(h);
}

bool handle_swap_out() {
  Handle victim = 0;
  for (Handle h = g_head; h; h = g_handles.get(h)->older)
    if (g_handles.get(h)->state == HandleState::kSwappable) victim = h;
  HandleDescriptor* d = g_handles.get(victim);
  if (!d) return false;
  // An empty handle needs no room in the file.
  ScratchDescriptor copy = 0;
  if (d->size > 0) {
    copy = scratch_write(d->data, d->size);
    if (!copy) return false;
  }
  delete[] d->data;
  d->data = nullptr;
  d->copy = copy;
  d->state = HandleState::kSwapped;
  return true;
}

HandleState handle_state(Handle h) {
  const HandleDescriptor* d = g_handles.get(h);
  return d ? d->state : HandleState::kFree;
}

std::uint16_t handle_size(Handle h) {
  const HandleDescriptor* d = g_handles.get(h);
  return d ? d->size : 0;
}

std::int32_t handle_references(Handle h) {
  const HandleDescriptor* d = g_handles.get(h);
  return d ? d->references : 0;
}

Handle handle_use_list_head() { return g_head; }

Handle handle_older(Handle h) {
  const HandleDescriptor* d = g_handles.get(h);
  return d ? d->older : 0;
}

}  // namespace velt
