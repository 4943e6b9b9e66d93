#include "editors/T2WFireCodec.h"

#include <algorithm>

namespace editors {

namespace {

// Bytes a code takes, its own included.
constexpr size_t kYLength = 2;
constexpr size_t kSkipLength = 2;
constexpr size_t kCountLength = 4;
constexpr size_t kDelayLength = 2;

void PutByte(std::span<uint8_t> buffer, const std::optional<size_t>& at, long value) {
  if (at && *at < buffer.size()) buffer[*at] = static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

ParsedT2WFireBuffer ParseT2WFireBuffer(std::span<const uint8_t> buffer) {
  ParsedT2WFireBuffer parsed;
  size_t i = 0;
  while (i < buffer.size()) {
    const size_t left = buffer.size() - i;
    switch (buffer[i]) {
      case kT2WFireYCode:
        // A code cut off by the end of the buffer ends the scan: the bytes
        // after it are its operands, not codes.
        if (left < kYLength) return parsed;
        parsed.values.y = static_cast<int8_t>(buffer[i + 1]);
        parsed.positions.y = i + 1;
        i += kYLength;
        break;
      case 0xFB:
      case 0xFC:
        if (left < kSkipLength) return parsed;
        i += kSkipLength;
        break;
      case kT2WFireCountCode:
        if (left < kCountLength) return parsed;
        parsed.values.count = buffer[i + 1] + 1;
        parsed.positions.count = i + 1;
        i += kCountLength;
        break;
      case kT2WFireDelayCode:
        if (left < kDelayLength) return parsed;
        parsed.values.delay = buffer[i + 1] * kT2WFireDelayStep;
        parsed.positions.delay = i + 1;
        i += kDelayLength;
        break;
      default:
        i += 1;
        break;
    }
  }
  return parsed;
}

void EncodeT2WFireBuffer(std::span<uint8_t> buffer, const T2WFirePositions& positions, const T2WFireNumbers& numbers) {
  PutByte(buffer, positions.count, std::clamp(numbers.count, 1, kT2WFireMaxCount) - 1);
  PutByte(buffer, positions.y, numbers.y);
  PutByte(buffer, positions.delay, std::clamp(numbers.delay, 0, kT2WFireMaxDelay) / kT2WFireDelayStep);
}

bool T2WFireStop(std::span<const uint8_t> buffer) { return !buffer.empty() && buffer[0] == 1; }

void SetT2WFireStop(std::span<uint8_t> buffer, bool stop) {
  if (!buffer.empty()) buffer[0] = stop ? 1 : 0;
}

int T2WFireOffset(int32_t yAxis) { return static_cast<int8_t>(static_cast<uint32_t>(yAxis) & 0xFF); }

int32_t WithT2WFireOffset(int32_t yAxis, long offset) {
  const uint32_t kept = static_cast<uint32_t>(yAxis) & ~uint32_t{0xFF};
  return static_cast<int32_t>(kept | (static_cast<uint32_t>(offset) & 0xFF));
}

std::optional<int> T2WFireLimit(T2WFireField field, long number, long partner) {
  const long long n = number;
  long long limited = n;
  switch (field) {
    case T2WFireField::Count:
      limited = std::clamp<long long>(n, 1, kT2WFireMaxCount);
      break;
    case T2WFireField::Y:
    case T2WFireField::YOffset:
      if (n > 127) {
        limited = 127;
      } else if (n + partner > 127) {
        // A partner beyond its own limit cannot push the value under -128.
        limited = std::max<long long>(127LL - partner, -128);
      } else if (n < -128) {
        limited = -128;
      }
      break;
    case T2WFireField::Delay:
      limited = std::clamp<long long>(n, 0, kT2WFireMaxDelay);
      break;
  }
  // A number that cannot come nearer to its limit is taken as it is, so the
  // edit is never set to the text it already holds.
  if (limited == n) return std::nullopt;
  return static_cast<int>(limited);
}

}  // namespace editors
