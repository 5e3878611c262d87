// The engine's scratch file, in which swapped handles and dropped cache
// blocks are parked (the allocation inside it is the scratch store's).
//
// Its folder is named by the environment variable called after the textbase
// name, else it is the user's private scratch folder for that textbase. The
// file is QRN$nnnn.TMP (n in lower-case hex), held under an exclusive lock,
// and stays open until the process ends. A name that another running
// process holds, or that is taken by something we must not write (a link,
// a file of someone else), is passed over for the next; when the folder is
// open to others without the sticky bit, or another user took the private
// folder's place, the file goes into a folder made for this process alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velt {

// Creates the next scratch file; its descriptor, or -1 when the base names
// a file or its folder cannot be made. Tries a bounded number of names.
int scratch_create();

// Start-up of the file layer: creates the scratch file (reporting "temporary
// file" when it cannot), warns (2121) when its drive is low on space, and
// sets up the scratch store. A later start-up in the same process keeps the
// scratch file and the store it already has.
void files_start();

int scratch_descriptor();           // -1 when there is no scratch file
std::uint32_t scratch_free_kb();    // saturating
std::uint8_t scratch_drive_flag();  // non-zero: the cache may park copies there
std::string scratch_folder_native();  // folder of the scratch file, "" when none

// Number of the next scratch file name (16-bit, wraps).
std::uint16_t scratch_counter();

// "QRN$%04x.TMP" for scratch file number N.
std::string scratch_file_name(std::uint16_t n);

// The native path of scratch file N for the current textbase name, or nullopt
// when it cannot be formed (the base names an existing file, or no private
// folder can be had).
std::optional<std::string> scratch_path(std::uint16_t n);

}  // namespace velt
