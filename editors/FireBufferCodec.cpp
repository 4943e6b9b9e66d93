#include "editors/FireBufferCodec.h"

#include <algorithm>

namespace editors {

namespace {

// Bytes a code takes, its own included.
constexpr size_t kMoveLength = 3;
constexpr size_t kCountLength = 2;
constexpr size_t kTimeLength = 3;

void PutByte(std::span<uint8_t> buffer, const std::optional<size_t>& at, int value) {
  if (at && *at < buffer.size()) buffer[*at] = static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

ParsedFireBuffer ParseFireBuffer(std::span<const uint8_t> buffer) {
  ParsedFireBuffer parsed;
  bool moveSeen = false;
  size_t i = 0;
  while (i < buffer.size()) {
    const size_t left = buffer.size() - i;
    switch (buffer[i]) {
      case kFireMoveCode:
        // A code cut off by the end of the buffer ends the scan: nothing
        // after it could be a whole code either.
        if (left < kMoveLength) return parsed;
        parsed.values.x = static_cast<int8_t>(buffer[i + 1]);
        parsed.values.y = static_cast<int8_t>(buffer[i + 2]);
        parsed.positions.x = i + 1;
        parsed.positions.y = i + 2;
        moveSeen = true;
        i += kMoveLength;
        break;
      case kFireCountCode:
        if (left < kCountLength) return parsed;
        parsed.values.count = buffer[i + 1];
        parsed.positions.count = i + 1;
        i += kCountLength;
        break;
      case kFireTimeCode:
        if (left < kTimeLength) return parsed;
        if (moveSeen) {
          parsed.values.time = buffer[i + 1] * 256 + buffer[i + 2];
          parsed.positions.time = i + 1;
          moveSeen = false;
        }
        i += kTimeLength;
        break;
      default:
        i += 1;
        break;
    }
  }
  return parsed;
}

void EncodeFireBuffer(std::span<uint8_t> buffer, const FirePositions& positions, const FireNumbers& numbers) {
  PutByte(buffer, positions.count, numbers.count);
  PutByte(buffer, positions.x, numbers.x);
  PutByte(buffer, positions.y, numbers.y);
  // Both time bytes or neither; compared without adding to the position, so
  // one at the top of size_t's range cannot wrap round to the buffer's start.
  if (positions.time && *positions.time < buffer.size() && buffer.size() - *positions.time >= 2) {
    PutByte(buffer, positions.time, numbers.time >> 8);
    PutByte(buffer, *positions.time + 1, numbers.time);
  }
}

std::optional<int> FireLimit(FireField field, long number, long partner) {
  const long long n = number;
  const long long sum = n + partner;
  long long limited = n;
  switch (field) {
    case FireField::Count:
      if (n > 255) limited = 255;
      break;
    case FireField::X:
    case FireField::Y:
      if (n < -128) {
        limited = -128;
      } else if (n > 127) {
        limited = 127;
      } else if (sum > 127) {
        // An adjustment beyond its own limit cannot push the value under -128.
        limited = std::max<long long>(127 - partner, -128);
      }
      break;
    case FireField::XAdjust:
    case FireField::YAdjust:
      if (n > 127) {
        limited = 127;
      } else if (sum > 127) {
        limited = 127 - partner;
      }
      break;
    case FireField::Time:
      if (n < 1) {
        limited = 1;
      } else if (n > 65534) {
        limited = 65534;
      }
      break;
  }
  // A number that cannot come nearer to its limit is taken as it is, so the
  // edit is never set to the text it already holds.
  if (limited == n) return std::nullopt;
  return static_cast<int>(limited);
}

}  // namespace editors
