/*
 * Pins down how the wide string converts, formats, compares and searches text. Each test builds
 * its strings from literals and checks results directly, so the tests share no state and need no
 * order. Lengths and positions count UTF-16 units, and comparisons go by those units unless a
 * NoCase method is called.
 */
#include <gtest/gtest.h>

#include <map>

#include "base/WideString.h"

using base::CWideString;

// Leading blanks are skipped, one sign is taken, and digits are read up to the first other
// character: "\t-17x" gives -17, while "0x1F" stops after its 0. A blank after the sign leaves no
// digits, hence 0. Values beyond 32 bits are clamped to the nearest limit, even where long is
// wider.
TEST(WideString, ToLongFollowsTheRuntimeRules) {
  struct Case {
    const char16_t* text;
    long expected;
  };
  const Case cases[] = {
      {u"123", 123},     {u"  42", 42},       {u"\t-17x", -17},   {u"+8", 8},
      {u"abc", 0},       {u"", 0},            {u"-", 0},          {u"12 34", 12},
      {u"0x1F", 0},      {u"2147483647", 2147483647}, {u"2147483648", 2147483647},
      {u"-2147483648", -2147483648L},  {u"-99999999999", -2147483648L}, {u" - 5", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CWideString(c.text).ToLong(), c.expected) << CWideString(c.text).ToUtf8();
  }
}

TEST(WideString, FormatsTheConversionsTheProgramUses) {
  EXPECT_EQ(CWideString::Format(u"language_%d", 3), u"language_3");
  EXPECT_EQ(CWideString::Format(u"KB_%02X", 0x4), u"KB_04");
  EXPECT_EQ(CWideString::Format(u"KB_%02X", 0xE0), u"KB_E0");
  // %s takes a string object as well as a literal, which a plain printf could not do.
  EXPECT_EQ(CWideString::Format(u"%s %s", CWideString(u"Ctrl"), u"A"), u"Ctrl A");
  EXPECT_EQ(CWideString::Format(u"%d%%", -5), u"-5%");
  EXPECT_EQ(CWideString::Format(u"%x/%u", 255u, 7u), u"ff/7");
  EXPECT_EQ(CWideString::Format(u"%c", u'Z'), u"Z");
  // The width counts the sign, so only one zero is added.
  EXPECT_EQ(CWideString::Format(u"%04d", -12), u"-012");
}

// The map sorts by operator<, which puts B (0x42) before a (0x61) and b (0x62).
TEST(WideString, OrdersByCodeUnitAndComparesWithoutCaseOnRequest) {
  std::map<CWideString, int> m{{u"b", 2}, {u"B", 1}, {u"a", 3}};
  std::vector<CWideString> order;
  for (const auto& [k, v] : m) order.push_back(k);
  EXPECT_EQ(order, (std::vector<CWideString>{u"B", u"a", u"b"}));

  EXPECT_TRUE(CWideString(u"KELVORIN").EqualsNoCase(u"Kelvorin"));
  EXPECT_TRUE(CWideString(u"ÄÖÜ").EqualsNoCase(u"äöü"));
  EXPECT_FALSE(CWideString(u"Kelvorin").EqualsNoCase(u"Kelvori"));
  EXPECT_NE(CWideString(u"a"), CWideString(u"A"));
  EXPECT_LT(CWideString(u"Abc").CompareNoCase(u"abd"), 0);
}

TEST(WideString, EqualsALiteralOnlyWhenEveryUnitAndTheLengthAgree) {
  EXPECT_TRUE(CWideString(u"textcolor") == u"textcolor");
  EXPECT_TRUE(CWideString() == u"");
  EXPECT_FALSE(CWideString(u"text") == u"textcolor");
  EXPECT_FALSE(CWideString(u"textcolor") == u"text");
  EXPECT_FALSE(CWideString(u"Text") == u"text");
  EXPECT_FALSE(CWideString() == u"a");
  EXPECT_FALSE(CWideString(u"a") == u"");
  // A unit 0 inside the text ends no comparison early.
  const CWideString withZero(u"ab\0c", 4);
  // The string holds four units and the literal two. Stopping at the inner 0 would call them
  // equal.
  EXPECT_FALSE(withZero == u"ab");
  EXPECT_FALSE(CWideString(u"ab\0", 3) == u"ab");
  EXPECT_TRUE(u"ab" == CWideString(u"ab"));
  EXPECT_TRUE(CWideString(u"ab") != u"abc");
}

TEST(WideString, Utf8RoundTripKeepsEveryCharacter) {
  const std::string samples[] = {"plain", "Grüße", "日本語", "emoji 😀 pair", ""};
  for (const auto& s : samples) {
    EXPECT_EQ(CWideString::FromUtf8(s).ToUtf8(), s);
  }
  EXPECT_EQ(CWideString::FromUtf8("😀").GetLength(), 2u);  // a surrogate pair
  // Broken input turns into replacement characters, never a crash.
  EXPECT_EQ(CWideString::FromUtf8("a\xC3").ToUtf8(), "a\xEF\xBF\xBD");
  // The literal is split because b is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(CWideString::FromUtf8("\xFF" "b").ToUtf8(), "\xEF\xBF\xBD" "b");
}

TEST(WideString, SplitRemoveAndSearch) {
  // Empty fields are kept, also the one after the last comma, so four commas give five parts.
  EXPECT_EQ(CWideString(u"800,1600,,3200,").Split(u","),
            (std::vector<CWideString>{u"800", u"1600", u"", u"3200", u""}));
  // Each character of the argument is a separator by itself.
  EXPECT_EQ(CWideString(u"a;b.c").Split(u";."), (std::vector<CWideString>{u"a", u"b", u"c"}));

  CWideString name(u"Macro.HEX.hex");
  // The result is the number of pieces removed, whatever their case.
  EXPECT_EQ(name.RemoveNoCase(u".hex"), 2);
  EXPECT_EQ(name, u"Macro");

  const CWideString s(u"result_DPI1_slider_N8PA");
  EXPECT_TRUE(s.Contains(u"_N8PA"));
  EXPECT_EQ(s.Find(u"DPI"), 7);
  EXPECT_EQ(s.Find(u"none"), -1);
  // "result_DPI1_" is twelve units long, so the match starts at 12.
  EXPECT_EQ(s.FindNoCase(u"SLIDER"), 12);
  EXPECT_TRUE(s.EndsWithNoCase(u"_n8pa"));
  // A start beyond the end gives an empty string.
  EXPECT_EQ(s.Mid(100), u"");
  EXPECT_EQ(s.Right(4), u"N8PA");
  EXPECT_EQ(CWideString(u"  x \t").Trimmed(), u"x");
}
