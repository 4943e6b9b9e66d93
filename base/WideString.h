#pragma once
// The program's text type: UTF-16 code units, as the devices, the macro files and
// the skin all speak it. Ordering is by code unit (case-sensitive), so it can
// key ordered maps exactly like the program expects.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace base {

class CWideString {
 public:
  CWideString() = default;
  CWideString(const char16_t* text);  // NOLINT(google-explicit-constructor)
  CWideString(const char16_t* text, size_t length);
  CWideString(std::u16string text);  // NOLINT(google-explicit-constructor)
  CWideString(std::u16string_view text);  // NOLINT(google-explicit-constructor)
  CWideString(char16_t ch, size_t count);

  // UTF-8 at the edges (files on disk, terminal, debugger output).
  static CWideString FromUtf8(std::string_view utf8);
  std::string ToUtf8() const;

  const char16_t* GetData() const { return text_.c_str(); }
  const std::u16string& Str() const { return text_; }
  operator std::u16string_view() const { return text_; }  // NOLINT(google-explicit-constructor)
  size_t GetLength() const { return text_.size(); }
  bool IsEmpty() const { return text_.empty(); }
  void Empty() { text_.clear(); }
  char16_t GetAt(size_t index) const { return index < text_.size() ? text_[index] : u'\0'; }
  char16_t operator[](size_t index) const { return GetAt(index); }

  int Compare(std::u16string_view other) const;
  int CompareNoCase(std::u16string_view other) const;
  bool EqualsNoCase(std::u16string_view other) const { return CompareNoCase(other) == 0; }

  friend bool operator==(const CWideString& a, const CWideString& b) { return a.text_ == b.text_; }
  // Stops at the first difference without measuring `b` first: skin
  // attribute chains compare one name against dozens of literals.
  friend bool operator==(const CWideString& a, const char16_t* b) {
    if (b == nullptr) return false;
    const size_t n = a.text_.size();
    for (size_t i = 0; i < n; ++i) {
      if (b[i] != a.text_[i] || b[i] == u'\0') return false;
    }
    return b[n] == u'\0';
  }
  friend std::strong_ordering operator<=>(const CWideString& a, const CWideString& b) {
    return a.text_ <=> b.text_;
  }

  CWideString& operator+=(std::u16string_view other) {
    text_.append(other);
    return *this;
  }
  CWideString& operator+=(char16_t ch) {
    text_.push_back(ch);
    return *this;
  }
  friend CWideString operator+(CWideString a, std::u16string_view b) { return a += b; }
  friend CWideString operator+(CWideString a, const char16_t* b) { return a += std::u16string_view(b); }
  friend CWideString operator+(CWideString a, const CWideString& b) { return a += b.Str(); }
  friend CWideString operator+(const char16_t* a, const CWideString& b) { return CWideString(a) += b.Str(); }

  CWideString Left(size_t count) const;
  CWideString Mid(size_t start, size_t count = std::u16string::npos) const;
  CWideString Right(size_t count) const;
  // Position of the first occurrence at or after `start`, or -1.
  int Find(std::u16string_view what, size_t start = 0) const;
  int Find(char16_t ch, size_t start = 0) const;
  int FindNoCase(std::u16string_view what) const;
  bool Contains(std::u16string_view what) const { return Find(what) >= 0; }
  bool StartsWith(std::u16string_view prefix) const;
  bool EndsWithNoCase(std::u16string_view suffix) const;
  // Replaces every occurrence; returns how many were replaced.
  int Replace(std::u16string_view from, std::u16string_view to);
  // Removes every occurrence, ignoring case ("Name.HEX" loses ".hex").
  int RemoveNoCase(std::u16string_view what);
  CWideString Upper() const;
  CWideString Lower() const;
  CWideString Trimmed() const;

  // Splits at any of the delimiter characters; empty pieces are kept.
  std::vector<CWideString> Split(std::u16string_view delimiters) const;

  // Decimal number with C runtime semantics: leading blanks, optional sign,
  // digits up to the first non-digit; anything else gives 0. Saturates like
  // the 32-bit runtime does.
  long ToLong() const;

  // printf-style formatting of the few conversions the program uses:
  // %d %i %u %x %X %c %s %% with optional '0' flag and width (e.g. %02X).
  using FormatArg = std::variant<long long, unsigned long long, std::u16string_view>;
  static CWideString FormatArgs(std::u16string_view format, std::initializer_list<FormatArg> args);
  template <typename... Args>
  static CWideString Format(std::u16string_view format, const Args&... args) {
    return FormatArgs(format, {ToFormatArg(args)...});
  }

  static char16_t FoldCase(char16_t ch);

 private:
  template <typename T>
  static FormatArg ToFormatArg(const T& value) {
    if constexpr (std::is_same_v<T, CWideString>) {
      return std::u16string_view(value.Str());
    } else if constexpr (std::is_convertible_v<T, std::u16string_view>) {
      return std::u16string_view(value);
    } else if constexpr (std::is_same_v<T, char16_t>) {
      return static_cast<unsigned long long>(value);
    } else if constexpr (std::is_signed_v<T>) {
      return static_cast<long long>(value);
    } else {
      return static_cast<unsigned long long>(value);
    }
  }

  std::u16string text_;
};

// Runtime `_wtol`: see CWideString::ToLong.
long WideToLong(std::u16string_view text);

// Convenience for UTF-8 literals at the edges.
inline CWideString W(std::string_view utf8) { return CWideString::FromUtf8(utf8); }

// Appends the code point's UTF-8 bytes to `out`.
void AppendUtf8(char32_t cp, std::string& out);

}  // namespace base

template <>
struct std::hash<base::CWideString> {
  size_t operator()(const base::CWideString& s) const noexcept { return std::hash<std::u16string>{}(s.Str()); }
};
