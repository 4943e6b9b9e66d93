/*
 * Turns the text source of the sample macros into per-family lists whose entries carry finished
 * byte code. ParseFile reads the file and hands its text to Parse, which goes line by line: a
 * section line picks the family, a macro line is cut into steps. A StepRows made for that one
 * macro collects rows from its steps, and Encode, called after the last step, makes the bytes.
 * Errors travel back as text: Parse adds the line number, ParseFile the path. The first error ends
 * the parse and drops the families already read.
 */
#include "tools/sample_macros/SampleMacros.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "base/WideString.h"
#include "input/KeyCodes.h"
#include "macros/MacroByteCode.h"
#include "macros/MacroTraits.h"
#include "storage/MacroFiles.h"
#include "storage/NameCheck.h"

namespace samplemacros {

namespace {

using macros::MacroGroup;
using macros::MacroRow;

// The carriage return goes too, so a source with CR LF line ends reads the same although Parse
// cuts lines at the line feed alone.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Takes word off the front of text only where a space or the end follows, so "press" does not
// match "pressed A". On a match text becomes the trimmed rest; otherwise it stays as it was, which
// lets Step try one word after another and still quote the whole step in its error.
bool TakeWord(std::string_view& text, std::string_view word) {
  if (text.substr(0, word.size()) != word) return false;
  const std::string_view rest = text.substr(word.size());
  if (!rest.empty() && rest.front() != ' ') return false;
  text = Trim(rest);
  return true;
}

// The device key code the program names so; none for an unknown name.
std::optional<uint8_t> KeyCodeNamed(std::string_view name) {
  const base::CWideString wanted = base::CWideString::FromUtf8(std::string(name));
  // Codes are tried upwards, so the lowest one wins if two share a name. The counter is wider than
  // a byte because it has to reach 0x100 for the loop to end.
  for (uint32_t code = 1; code < 0x100; ++code) {
    if (HidUsageName(code) == wanted) return static_cast<uint8_t>(code);
  }
  return std::nullopt;
}

// Modifier bit of the mouse families' byte code for a modifier key code; 0
// for other keys.
uint8_t ModifierBit(uint8_t code) {
  switch (code) {
    case 0x81: return 1;     // Ctrl
    case 0x82: return 2;     // Shift
    case 0x84: return 4;     // Alt
    case 0x88: return 8;     // left Win
    case 0x98: return 0x80;  // right Win
    default: return 0;
  }
}

// A keyboard row carries the button as a bit and tells press from release by its row code; the
// mouse families have a separate code for each button and direction.
struct Button {
  std::string_view name;
  int32_t bit;        // keyboard group
  int32_t pressCode;  // mouse families
  int32_t releaseCode;
};
constexpr Button kButtons[] = {{"Left", 1, macros::kButtonPressCodes[0], macros::kButtonReleaseCodes[0]},
                               {"Right", 2, macros::kButtonPressCodes[1], macros::kButtonReleaseCodes[1]},
                               {"Middle", 4, macros::kButtonPressCodes[2], macros::kButtonReleaseCodes[2]}};

// Turns the steps of one macro into content rows, as the macro windows hold
// them; the byte code comes from the codec.
class StepRows {
 public:
  explicit StepRows(DeviceFamily family) : traits_(macros::TraitsOf(family)) {}

  // Appends one step's rows; false with error_ set when the step is not one
  // this family can hold.
  bool Step(std::string_view step) {
    if (TakeWord(step, "delay")) return Delay(step);
    bool press = false;
    bool release = false;
    if (TakeWord(step, "press")) {
      press = true;
    } else if (TakeWord(step, "release")) {
      release = true;
    } else if (TakeWord(step, "tap") || TakeWord(step, "click")) {
      // Both words set both flags; the word "mouse" after them decides between button and key.
      // "click mouse Left" reaches MouseButton as "Left" with press and release set.
      press = release = true;
    } else {
      return Fail("unknown step \"" + std::string(step) + "\"");
    }
    if (TakeWord(step, "mouse")) return MouseButton(step, press, release);
    return Key(step, press, release);
  }

  // The macro's whole byte code, played once (T2W group: it stops when the
  // button is let go).
  std::vector<uint8_t> Encode() const {
    return macros::EncodeMacroBytes(traits_, rows_, macros::LoopSettings{.loopMode = 0, .loopContinue = 0, .count = 1});
  }

  const std::string& Error() const { return error_; }

 private:
  bool Fail(std::string what) {
    error_ = std::move(what);
    return false;
  }

  MacroGroup Group() const { return traits_.group; }

  // The codec clamps a delay to its field; the source may not rely on that.
  bool Delay(std::string_view text) {
    unsigned ms = 0;
    // from_chars takes no sign or leading blank for an unsigned value, and the end check refuses
    // trailing text: "12ms" stops after "12" and fails, as does an empty delay.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
    if (ec != std::errc() || end != text.data() + text.size() || ms > 65535) {
      return Fail("a delay takes milliseconds from 0 to 65535, not \"" + std::string(text) + "\"");
    }
    // 2040 is 255 steps of 8. A delay of 100 leaves a remainder of 4 and is refused, while 104
    // passes.
    if (Group() == MacroGroup::T2W && (ms % 8 != 0 || ms > 2040)) {
      return Fail("this family's delays are 0 to 2040 ms in steps of 8");
    }
    const int32_t code = Group() == MacroGroup::Keyboard ? macros::kKeyboardDelayCode : macros::kDelayCode;
    rows_.push_back({code, static_cast<int32_t>(ms)});
    return true;
  }

  bool MouseButton(std::string_view name, bool press, bool release) {
    for (const Button& button : kButtons) {
      if (button.name != name) continue;
      if (Group() == MacroGroup::Keyboard) {
        // Press is appended before release here and in Key, so a click or tap yields its two rows
        // in the order they must play.
        if (press) rows_.push_back({macros::kKeyboardButtonPressCode, button.bit});
        if (release) rows_.push_back({macros::kKeyboardButtonReleaseCode, button.bit});
      } else {
        // In these families the button's own code fills both fields of the row.
        if (press) rows_.push_back({button.pressCode, button.pressCode});
        if (release) rows_.push_back({button.releaseCode, button.releaseCode});
      }
      return true;
    }
    return Fail("unknown mouse button \"" + std::string(name) + "\"");
  }

  bool Key(std::string_view name, bool press, bool release) {
    const auto code = KeyCodeNamed(name);
    if (!code) return Fail("unknown key \"" + std::string(name) + "\"");
    // These rows suit the keyboard group, which takes the key code unchanged, modifiers included;
    // the other groups replace both below.
    MacroRow pressRow{macros::kKeyboardKeyPressCode, *code};
    MacroRow releaseRow{macros::kKeyboardKeyReleaseCode, *code};
    if (Group() != MacroGroup::Keyboard) {
      // The mouse families hold modifiers as bits and other keys as codes
      // below the modifiers'.
      const uint8_t bit = ModifierBit(*code);
      // A modifier passes because its bit is nonzero: code 0x81 becomes a modifier row with value
      // 1. Any other code from 0x80 up is refused, so a plain key row holds at most 0x7F.
      if (bit == 0 && *code >= 0x80) return Fail("key \"" + std::string(name) + "\" has no code in this family");
      pressRow = bit != 0 ? MacroRow{macros::kModifierPressCode, bit} : MacroRow{macros::kKeyPressCode, *code};
      releaseRow = bit != 0 ? MacroRow{macros::kModifierReleaseCode, bit} : MacroRow{macros::kKeyReleaseCode, *code};
    }
    if (press) rows_.push_back(pressRow);
    if (release) rows_.push_back(releaseRow);
    return true;
  }

  // Held by reference, so the traits must outlive this object.
  const macros::MacroTraits& traits_;
  std::vector<MacroRow> rows_;
  std::string error_;
};

std::optional<DeviceFamily> FamilyCoded(std::string_view code) {
  const base::CWideString wanted = base::CWideString::FromUtf8(std::string(code));
  for (const FamilyInfo& info : kFamilies) {
    if (wanted == base::CWideString(info.code)) return info.family;
  }
  return std::nullopt;
}

}  // namespace

ParseResult Parse(std::string_view source) {
  ParseResult result;
  // Points into result.families. Adding a family may move the vector's elements, so the pointer is
  // set anew from each emplace_back and not used across one.
  FamilySamples* current = nullptr;
  size_t lineNumber = 0;
  // Clearing the families keeps a failed result from passing for a shorter, valid one.
  auto fail = [&](const std::string& what) {
    result.families.clear();
    result.error = "line " + std::to_string(lineNumber) + ": " + what;
    return result;
  };
  while (!source.empty()) {
    // Counted before blank and comment lines are skipped, so the number in an error matches the
    // line in the file.
    ++lineNumber;
    const size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
    // The cut is made at the first "#" wherever it stands, so neither a name nor a step can
    // contain one.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = Trim(line);
    if (line.empty()) continue;

    if (line.front() == '[') {
      if (line.back() != ']') return fail("a section is \"[<family code>]\"");
      // A lone "[" has already failed the check for "]", so the line holds at least two characters
      // and size() - 2 cannot wrap around.
      const auto family = FamilyCoded(Trim(line.substr(1, line.size() - 2)));
      if (!family) return fail("unknown family \"" + std::string(line) + "\"");
      for (const FamilySamples& seen : result.families) {
        if (seen.family == *family) return fail("family " + std::string(line) + " has a second section");
      }
      current = &result.families.emplace_back(FamilySamples{*family, {}});
      continue;
    }
    if (current == nullptr) return fail("a macro before the first family section");

    // The first colon ends the name, so a name cannot contain one.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return fail("a macro line is \"<name>: <steps>\"");
    auto entry = std::make_shared<MacroEntry>();
    entry->name = base::CWideString::FromUtf8(std::string(Trim(line.substr(0, colon))));
    const MacroFileRecord record = MacroFileRecord::Of(current->family);
    // The name is also the macro's file name in the seed folder.
    if (entry->name.IsEmpty() || entry->name.GetLength() > record.nameSize / 2 ||
        !IsSafeStorageName((entry->name + u".hex").Str())) {
      return fail("a macro name must fit " + std::to_string(record.nameSize / 2) + " characters and be a file name");
    }
    // Names need to differ within one family only, since each family with a seed folder has its
    // own; there a second macro of the same name would take the first one's file.
    for (const MacroEntryPtr& other : current->macros) {
      if (other->name == entry->name) return fail("a second macro of that name");
    }

    StepRows rows(current->family);
    std::string_view steps = line.substr(colon + 1);
    while (!steps.empty()) {
      const size_t comma = steps.find(',');
      // An empty step between two commas reaches Step and fails as unknown, while a comma at the
      // very end of the line leaves nothing to read and is accepted.
      const std::string_view step = Trim(steps.substr(0, comma));
      steps = comma == std::string_view::npos ? std::string_view() : steps.substr(comma + 1);
      if (!rows.Step(step)) return fail(rows.Error());
    }
    entry->data = rows.Encode();
    // The most a macro may take: the family's recorder room (the driver
    // variant keeps its macros within the plain T2W's room).
    if (entry->data.size() > macros::TraitsOf(current->family).recorderRoom) return fail("the macro is longer than its family holds");
    current->macros.push_back(std::move(entry));
  }
  return result;
}

ParseResult ParseFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {{}, path + ": cannot be read"};
  // The result keeps no view into this text, since Parse copies each name and encodes the steps,
  // so the text may go when the function returns.
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ParseResult result = Parse(text);
  if (!result.error.empty()) result.error = path + ": " + result.error;
  return result;
}

}  // namespace samplemacros
