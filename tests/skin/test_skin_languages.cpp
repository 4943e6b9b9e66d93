// The two language files define the same ids, and every id a layout or the
// program uses is defined.
#include <map>
#include <regex>
#include <set>

#include "tests/skin/SkinTestSupport.h"

namespace skintest {
namespace {

// Compares the text ids that the two language files define, a star and three digits such as *200,
// with the ids used elsewhere. Texts reads one language file into a map from id to text, while
// LayoutIds and CodeIds gather the used ids by searching layouts and C++ sources as plain text.
// The tests then compare these sets, check a table of numeric ids, and check that controls marked
// as resource text name an id.
std::map<std::string, std::string> Texts(const char* file) {
  const std::string xml = ReadFile(SourceSkin() / "Languages" / file);
  std::map<std::string, std::string> texts;
  // The id must come directly before the value. An empty value still matches, so the test for
  // empty texts gets to see it.
  const std::regex text(R"rx(<Text\s+id="([^"]+)"\s+value="([^"]*)")rx");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), text); it != std::sregex_iterator(); ++it) {
    // emplace keeps the first text and reports false for a repeated id, which fails the calling
    // test.
    EXPECT_TRUE(texts.emplace((*it)[1].str(), (*it)[2].str()).second) << file << " repeats " << (*it)[1].str();
  }
  return texts;
}

std::set<std::string> Keys(const std::map<std::string, std::string>& m) {
  std::set<std::string> keys;
  for (const auto& [k, v] : m) keys.insert(k);
  return keys;
}

// Ids a layout shows: every attribute whose whole value is "*NNN".
std::set<std::string> LayoutIds() {
  std::set<std::string> ids;
  const std::regex id(R"rx(="(\*[0-9]{3})")rx");
  for (const auto& entry : std::filesystem::directory_iterator(SourceSkin() / "XML")) {
    const std::string xml = ReadFile(entry.path());
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), id); it != std::sregex_iterator(); ++it) {
      ids.insert((*it)[1].str());
    }
  }
  return ids;
}

// Ids the program names as string literals.
std::set<std::string> CodeIds() {
  std::set<std::string> ids;
  // Only a literal that is wholly an id counts: "*122" does, a format such as "*%03d" does not.
  // Ids made from numbers are covered by the table test below.
  const std::regex id(R"rx("(\*[0-9]{3})")rx");
  const std::filesystem::path root = KELVORIN_SOURCE_DIR;
  for (const char* folder : {"app", "pages", "editors", "input", "macros", "device", "storage"}) {
    // The recursive iterator throws on a folder that does not exist, so such a folder is passed
    // over.
    if (!std::filesystem::exists(root / folder)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      const std::string code = ReadFile(entry.path());
      for (auto it = std::sregex_iterator(code.begin(), code.end(), id); it != std::sregex_iterator(); ++it) {
        ids.insert((*it)[1].str());
      }
    }
  }
  return ids;
}

TEST(SkinLanguagesTest, BothLanguagesDefineTheSameIds) {
  const auto english = Texts("English.xml");
  const auto french = Texts("French.xml");
  EXPECT_EQ(Keys(english), Keys(french));
  EXPECT_GT(english.size(), 150U);
  // The language's own name reads the same in both files. The comparison is by bytes, so this
  // source and the language files must share one encoding.
  EXPECT_EQ(english.at("*200"), "Français");
  EXPECT_EQ(french.at("*200"), "Français");
  for (const auto& [id, text] : english) EXPECT_FALSE(text.empty()) << id;
}

TEST(SkinLanguagesTest, EveryIdOfTheLayoutsAndTheProgramIsDefined) {
  const std::set<std::string> english = Keys(Texts("English.xml"));
  const std::set<std::string> french = Keys(Texts("French.xml"));
  const std::set<std::string> layout = LayoutIds();
  const std::set<std::string> code = CodeIds();
  EXPECT_GT(layout.size(), 100U);
  EXPECT_GT(code.size(), 5U);
  for (const std::set<std::string>* used : {&layout, &code}) {
    for (const std::string& id : *used) {
      EXPECT_TRUE(english.count(id)) << id << " missing in English.xml";
      EXPECT_TRUE(french.count(id)) << id << " missing in French.xml";
    }
  }
}

TEST(SkinLanguagesTest, TheIdsOfTheProgramTablesAreDefined) {
  // The ids the program's tables name, in both files.
  const std::vector<int> ids = {15,  16,  17,  19,  20,  21,  22,  23,  24,  25,  27,  28,  29,  30,  31,  32,  33,
                                34,  35,  36,  42,  43,  54,  55,  56,  78,  79,  80,  81,  83,  88,  89,  90,  91,
                                92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 115, 116,
                                119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 183, 195, 196, 200};
  // The count guards against an entry being lost when the table is edited.
  ASSERT_EQ(ids.size(), 68U);
  for (const char* file : {"English.xml", "French.xml"}) {
    const auto texts = Texts(file);
    for (int n : ids) {
      char id[8];
      // Zeros fill up to three digits, so 15 becomes *015, the form the language files use. With
      // its end mark that takes five of the eight bytes.
      std::snprintf(id, sizeof id, "*%03d", n);
      EXPECT_TRUE(texts.count(id)) << file << " lacks " << id;
    }
    EXPECT_NE(texts.at("*122"), texts.at("*123")) << "fire keys are told apart by their texts";
  }
}

TEST(SkinLanguagesTest, ResourceTextControlsNameIds) {
  const std::regex element(R"rx(<[A-Za-z]+\s[^>]*resourcetext="true"[^>]*>)rx");
  // The leading space keeps the pattern from matching the end of resourcetext="true" and taking
  // "true" for the text.
  const std::regex text(R"rx(\stext="([^"]*)")rx");
  for (const auto& entry : std::filesystem::directory_iterator(SourceSkin() / "XML")) {
    const std::string xml = ReadFile(entry.path());
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element); it != std::sregex_iterator(); ++it) {
      const std::string tag = (*it)[0].str();
      std::smatch m;
      // A control with no text or an empty one has no id to check; its text may be set at run
      // time.
      if (!std::regex_search(tag, m, text) || m[1].str().empty()) continue;
      EXPECT_TRUE(std::regex_match(m[1].str(), std::regex(R"rx(\*[0-9]{3})rx")))
          << entry.path().filename().string() << ": " << tag;
    }
  }
}

}  // namespace
}  // namespace skintest
