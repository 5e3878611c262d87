// A set of field numbers 0 to 127. The engine's contents lists carry the same
// set as 16 bytes, bit n being bit n mod 8 of byte n div 8; the conversions
// below move between the two.
#pragma once

#include <bitset>
#include <cstdint>

namespace koru::config {

inline constexpr int kFieldCount = 128;

using FieldMask = std::bitset<kFieldCount>;

FieldMask field_mask_from_bytes(const std::uint8_t (&bytes)[16]);
void field_mask_to_bytes(const FieldMask& mask, std::uint8_t (&bytes)[16]);

}  // namespace koru::config
