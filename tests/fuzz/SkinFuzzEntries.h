#pragma once
// What the skin fuzz targets feed their input to, shared with the test that
// replays every input that once went wrong. Each entry returns normally for
// any bytes; a broken invariant stops the process.

#include <cstddef>
#include <cstdint>

namespace skinfuzz {

// The bytes as an inline layout: built into a bare manager, laid out and, for
// a window of modest size, drawn headless. Returns whether the builder
// reported a skin error.
bool RunSkinLayout(const uint8_t* data, size_t size);
// The bytes as a language file read into the text table. Returns whether
// they were accepted.
bool RunTextTable(const uint8_t* data, size_t size);
// The bytes (UTF-8) as a row text with inline markup: parsed, and the parts
// checked against what the painter relies on.
void RunRowMarkup(const uint8_t* data, size_t size);

}  // namespace skinfuzz
