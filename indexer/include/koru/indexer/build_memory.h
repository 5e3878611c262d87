// How a process that builds a textbase takes its memory.
#pragma once

namespace koru::indexer {

// Sets the allocator up for building, once per process (with glibc's
// allocator; elsewhere it does nothing), and lasts for the life of the
// process:
//  - memory freed is kept for reuse rather than handed back: a build
//    allocates and frees arrays of tens of MB in turn, and memory handed back
//    is faulted in again page by page by the next;
//  - every thread allocates from the one heap, and a stretch of that heap is
//    laid out at once (address space only) and asked for in huge pages: a
//    build touches hundreds of MB of fresh memory, and in 4 kB pages their
//    faults are a quarter of its time.
// The text builder, the document readers and write_textbase call it. Call it
// from the main thread before threads that allocate are started.
void retain_freed_memory();

// For a build that holds little for long (a streamed one, where memory is
// what is bounded): the allocator stays as the process found it, and
// retain_freed_memory does nothing from then on.
void keep_default_allocator();

}  // namespace koru::indexer
