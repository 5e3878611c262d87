/*
 * Converts a FieldMask to and from 16 bytes, with field n at bit n%8 of byte n/8: field 9 is bit 1
 * of byte 1.
 */
#include "koru/config/field_mask.h"

namespace koru::config {

FieldMask field_mask_from_bytes(const std::uint8_t (&bytes)[16]) {
  FieldMask mask;
  for (int n = 0; n < kFieldCount; ++n)
    if (bytes[n / 8] & (1u << (n % 8))) mask.set(static_cast<std::size_t>(n));
  return mask;
}

void field_mask_to_bytes(const FieldMask& mask, std::uint8_t (&bytes)[16]) {
  for (auto& b : bytes) b = 0;
  for (int n = 0; n < kFieldCount; ++n)
    if (mask.test(static_cast<std::size_t>(n))) bytes[n / 8] |= static_cast<std::uint8_t>(1u << (n % 8));
}

}  // namespace koru::config
