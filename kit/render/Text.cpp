/*
 * Turns strings into glyph masks painted on a canvas, and measures them by the same steps. A
 * font's name and style become a "flags|file" string, that string an open FreeType face, and the
 * face glyphs rendered once per size, with a cache at each stage. Layout splits a text into
 * measured lines, which Measure sums up and Draw aligns, shortens and paints, so both break lines
 * alike for the same width. One mutex guards this state: the public methods take it, and the Impl
 * methods expect it to be held. Prepare comes before PrepareFont, and ConfirmCachedFaces after the
 * first frame.
 */
#include "kit/render/Text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Path.h"

namespace kit::render {

namespace {

constexpr char32_t kEllipsis = U'\u2026';
constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

// A rendered glyph with one coverage byte per pixel and rows packed to `width`. `left` and `top`
// lead from the pen on the baseline to the bitmap's corner, with `top` counted upwards. Zero width
// means there is nothing to paint, though `advance` may still move the pen.
struct Glyph {
  std::vector<uint8_t> bitmap;
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  int advance = 0;
};

// An open face and what has to be added to it when its glyphs are rendered. `id` starts at 1 and
// goes into the glyph cache key, so two faces never share glyphs.
struct FaceEntry {
  FT_Face face = nullptr;
  bool emboldenNeeded = false;
  bool slantNeeded = false;
  uint64_t id = 0;
};

// `width` is the sum of the glyphs' advances; code that shortens `text` has to lower it too, as
// Draw does for the ellipsis.
struct Line {
  std::u32string text;
  int width = 0;
};

}  // namespace

// Joins UTF-16 surrogate pairs, so that each character is one glyph look-up. The output never has
// more elements than the input, which makes the reserve sufficient.
std::u32string ToCodePoints(const CWideString& text) {
  std::u32string out;
  const std::u16string& s = text.Str();
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // The length test comes before s[i + 1] is read. A surrogate without its partner fails the
    // test and is passed on unchanged.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      // Each half gives ten bits: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

uint32_t ParseAlign(const CWideString& align) {
  // Every label of every frame asks; a skin spells a handful.
  thread_local std::unordered_map<std::u16string, uint32_t> parsed;
  // The key is the spelling as given, before lower-casing, so "Center" and "center" take two
  // entries with the same flags. The map belongs to the thread and needs no lock.
  if (const auto it = parsed.find(align.Str()); it != parsed.end()) return it->second;
  uint32_t f = 0;
  bool vertical = false;
  for (const CWideString& raw : align.Lower().Split(u" ,|")) {
    const CWideString w = raw.Trimmed();
    if (w == u"center") f |= kAlignCenter;
    if (w == u"right") f |= kAlignRight;
    // The comma operator keeps both assignments under the `if`; a semicolon in its place would set
    // `vertical` for every word.
    if (w == u"vcenter") f |= kAlignVCenter, vertical = true;
    if (w == u"bottom") f |= kAlignBottom, vertical = true;
    if (w == u"top") vertical = true;
    if (w == u"wrap" || w == u"wordbreak") f |= kWordWrap;
    if (w == u"endellipsis") f |= kEndEllipsis;
  }
  // "center" gives kAlignCenter | kAlignVCenter | kEndEllipsis = 0x25, while "right,top,wrap"
  // gives kAlignRight | kWordWrap = 0x12. "top" has no flag of its own and works only by holding
  // back the vertical centring here.
  if (!vertical) f |= kAlignVCenter;
  if ((f & kWordWrap) == 0) f |= kEndEllipsis;
  // Keeps the map bounded should align strings be made up at run time; dropping it all costs just
  // a new parse.
  if (parsed.size() >= 1024) parsed.clear();
  parsed.emplace(align.Str(), f);
  return f;
}

// The methods here take no lock themselves, and the mutex is not recursive, so they must be called
// with it held and must not call back into TextRenderer. Even measuring needs it, because it sets
// the size on a shared FT_Face and may add glyphs.
struct TextRenderer::Impl {
  std::mutex mutex;
  FT_Library library = nullptr;
  bool fcReady = false;
  std::future<bool> fcStarting;  // fontconfig's set-up on a worker thread, from Prepare
  bool displayComing = false;     // Prepare was called: frames will be drawn soon
  std::map<std::string, std::string> faceFiles;  // "face|bold|italic" -> file (+ synthetic flags)
  std::map<std::string, FaceEntry> faces;        // file -> face
  std::unordered_map<uint64_t, Glyph> glyphs;
  std::map<std::pair<FT_Face, int>, int> lineHeights;
  // Fonts to look up and render ahead (PrepareFont), and the helper doing it.
  std::vector<std::pair<TFontInfo, int>> fontsAhead;
  size_t fontsAheadNext = 0;
  bool fontsAheadRunning = false;
  std::future<void> fontsAheadDone;
  std::map<std::pair<FT_Face, int>, int> ascenders;
  // The face each font resolved to: every text drawn asks, a frame many times.
  struct Resolved {
    CWideString face;
    bool bold = false;
    bool italic = false;
    FaceEntry* entry = nullptr;
  };
  std::vector<Resolved> resolved;
  // The faces resolved in earlier runs (faceFiles' entries, kept in the
  // program's cache folder with each font file's size and time): the first
  // frames draw with them without waiting for fontconfig, which is asked
  // again once a first frame is out (ConfirmCachedFaces).
  std::string cacheFile;
  std::map<std::string, TFontInfo> fromCache;  // key -> font, not yet confirmed
  bool confirmed = false;

  ~Impl() {
    // The helper works through its whole queue before it ends, so this can wait for several fonts.
    // The faces are closed next and the library last, since FT_Done_FreeType would destroy faces
    // still open.
    if (fontsAheadDone.valid()) fontsAheadDone.wait();  // it uses the faces below
    for (auto& [file, entry] : faces) FT_Done_Face(entry.face);
    if (library) FT_Done_FreeType(library);
  }

  static std::string DejaVuFile(bool bold, bool italic) {
    std::string name = "DejaVuSans";
    if (bold && italic) {
      name += "-BoldOblique";
    } else if (bold) {
      name += "-Bold";
    } else if (italic) {
      name += "-Oblique";
    }
    return kDejaVuFolder + name + ".ttf";
  }

  // fontconfig's file for the family, or empty when it has no such family.
  std::string Lookup(const std::string& family, bool bold, bool italic, bool& isBold, bool& isItalic) {
    // get() empties the future, so a later call goes by fcReady or, after a failure, tries FcInit
    // again on the calling thread. When Prepare started no worker, the first look-up pays for the
    // set-up here.
    if (!fcReady) fcReady = fcStarting.valid() ? fcStarting.get() : FcInit() == FcTrue;
    if (!fcReady) return {};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch expects a pattern that has been through both substitutions: the configuration's
    // rules first, then defaults for whatever is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    if (match != nullptr) {
      FcChar8* got = nullptr;
      FcChar8* gotFamily = nullptr;
      // These defaults stay in place when the match states no weight or slant, so such a font
      // counts as regular and upright.
      int weight = FC_WEIGHT_REGULAR;
      int slant = FC_SLANT_ROMAN;
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(match, FC_SLANT, 0, &slant);
      // A different family is fontconfig's guess: the kit falls back to DejaVu Sans instead.
      bool sameFamily = false;
      // A font can carry several family names, for instance in different languages, so each is
      // compared and one equal name is enough.
      for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &gotFamily) == FcResultMatch; ++i) {
        if (CWideString::FromUtf8(reinterpret_cast<const char*>(gotFamily)).EqualsNoCase(CWideString::FromUtf8(family))) {
          sameFamily = true;
        }
      }
      if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &got) == FcResultMatch) {
        // `got` points into the match, so the path is copied before the pattern is destroyed. The
        // style flags are written only on success; a failed look-up leaves the caller's values
        // alone.
        file = reinterpret_cast<const char*>(got);
        isBold = weight >= FC_WEIGHT_DEMIBOLD;
        isItalic = slant != FC_SLANT_ROMAN;
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
  }

  // The pointer stays valid until the renderer is destroyed: std::map does not move its nodes and
  // `faces` is never erased from. PrepareFont's helper relies on this when it keeps an entry
  // between locks. A font that failed to load is not remembered and is tried again on the next
  // call.
  FaceEntry* Face(const TFontInfo& font) {
    for (const Resolved& r : resolved) {
      if (r.bold == font.bold && r.italic == font.italic && r.face == font.face) return r.entry;
    }
    FaceEntry* entry = Load(font);
    if (entry != nullptr) resolved.push_back({font.face, font.bold, font.italic, entry});
    return entry;
  }

  static std::string KeyOf(const TFontInfo& font) {
    return font.face.ToUtf8() + "|" + (font.bold ? "b" : "") + "|" + (font.italic ? "i" : "");
  }

  // "flags|file": the file that draws the font, and what the renderer adds
  // to it (B: made bold, I: slanted).
  std::string Resolve(const TFontInfo& font) {
    // Tries the named family, then DejaVu Sans through fontconfig, then a fixed DejaVu path for
    // when fontconfig finds neither. If bold is wanted and the family has only a regular file, the
    // result is "B|" and that file.
    bool isBold = false;
    bool isItalic = false;
    std::string file = font.face.IsEmpty() ? std::string() : Lookup(font.face.ToUtf8(), font.bold, font.italic, isBold, isItalic);
    if (file.empty()) file = Lookup("DejaVu Sans", font.bold, font.italic, isBold, isItalic);
    if (file.empty()) {
      file = DejaVuFile(font.bold, font.italic);
      // DejaVuFile has already picked the file for this style, so nothing is to be added by the
      // renderer.
      isBold = font.bold;
      isItalic = font.italic;
    }
    std::string flags;
    if (font.bold && !isBold) flags += "B";
    if (font.italic && !isItalic) flags += "I";
    return flags + "|" + file;
  }

  // A font file's size and change time, as the cache keeps them; empty when it is gone.
  static std::string Stamp(const std::string& file) {
    struct stat st {};
    // Directories and other special files count as gone too, which makes a cached line naming one
    // fail the comparison in ReadCache.
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return std::to_string(st.st_size) + "\t" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
  }

  // Lines of "face|b|i", "flags|file", size, time: those whose file is
  // still the same become faceFiles' entries until fontconfig confirms them.
  void ReadCache() {
    std::ifstream in(cacheFile);
    std::string line;
    for (int lines = 0; lines < 256 && std::getline(in, line); ++lines) {
      std::vector<std::string> fields;
      std::istringstream split(line);
      for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
      if (fields.size() != 4) continue;
      const std::string& key = fields[0];
      const std::string& value = fields[1];
      // The key is split from the right, so a face name may itself contain bars. "Arial|b|" has
      // keyBar 7 and faceBar 5, which gives face "Arial", bold "b" and italic "". A bar at
      // position 0 leaves no room for a second one and is refused before `keyBar - 1` could wrap
      // round.
      const size_t keyBar = key.rfind('|', key.size() >= 1 ? key.size() - 1 : 0);
      const size_t faceBar = keyBar == std::string::npos || keyBar == 0 ? std::string::npos : key.rfind('|', keyBar - 1);
      const size_t valueBar = value.find('|');
      if (faceBar == std::string::npos || valueBar == std::string::npos || value.size() <= valueBar + 1 ||
          value[valueBar + 1] != '/' || value.find_first_not_of("BI") < valueBar) {
        continue;
      }
      const std::string bold = key.substr(faceBar + 1, keyBar - faceBar - 1);
      const std::string italic = key.substr(keyBar + 1);
      if ((bold != "" && bold != "b") || (italic != "" && italic != "i")) continue;
      // Stamp joins size and time with a tab, the same character the line was split at, so the two
      // fields are joined again to compare.
      if (Stamp(value.substr(valueBar + 1)) != fields[2] + "\t" + fields[3]) continue;
      TFontInfo font;
      font.face = CWideString::FromUtf8(key.substr(0, faceBar));
      font.bold = bold == "b";
      font.italic = italic == "i";
      faceFiles[key] = value;
      fromCache[key] = font;
    }
  }

  void WriteCache() {
    // The path is set in Prepare alone; a program that only measures text without calling it
    // leaves no cache behind.
    if (cacheFile.empty()) return;
    std::string text;
    for (const auto& [key, value] : faceFiles) {
      const std::string stamp = Stamp(value.substr(value.find('|') + 1));
      // Tabs and line ends separate fields and entries, so a name containing one cannot be stored.
      // A font file that is gone is left out as well.
      if (stamp.empty() || key.find_first_of("\t\n") != std::string::npos ||
          value.find_first_of("\t\n") != std::string::npos) {
        continue;
      }
      text += key + "\t" + value + "\t" + stamp + "\n";
    }
    (void)platform::WriteFileReplacing(platform::PathText(cacheFile),
                                       {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }

  FaceEntry* Load(const TFontInfo& font) {
    if (!library && FT_Init_FreeType(&library) != 0) return nullptr;
    const std::string key = KeyOf(font);
    auto it = faceFiles.find(key);
    if (it == faceFiles.end()) {
      it = faceFiles.emplace(key, Resolve(font)).first;
      // Kept at once: the next start finds it even if this one ends soon.
      WriteCache();
    }
    const std::string& value = it->second;
    const size_t bar = value.find('|');
    const std::string flags = value.substr(0, bar);
    const std::string file = value.substr(bar + 1);
    // Faces are keyed by the whole "flags|file" value. A file used both plain and emboldened is
    // therefore opened twice, and each entry keeps its own flags and glyphs.
    auto fit = faces.find(value);
    if (fit == faces.end()) {
      FaceEntry entry;
      if (FT_New_Face(library, file.c_str(), 0, &entry.face) != 0) {
        const std::string fallback = DejaVuFile(font.bold, font.italic);
        if (FT_New_Face(library, fallback.c_str(), 0, &entry.face) != 0) return nullptr;
      }
      entry.emboldenNeeded = flags.find('B') != std::string::npos;
      entry.slantNeeded = flags.find('I') != std::string::npos;
      // Taken before the insertion, so the first face gets 1; ids stay unique because no entry is
      // ever removed.
      entry.id = faces.size() + 1;
      fit = faces.emplace(value, entry).first;
    }
    return &fit->second;
  }

  const Glyph* GlyphOf(FaceEntry& entry, int pixelSize, char32_t ch) {
    // The key packs the face id in the top 16 bits, the size in the next 16 and the character in
    // the low 32: id 2, size 16 and 'A' make 0x0002001000000041.
    const uint64_t full = (entry.id << 48) | (uint64_t(pixelSize & 0xFFFF) << 32) | ch;
    if (auto it = glyphs.find(full); it != glyphs.end()) return &it->second;
    FT_Face face = entry.face;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    if (entry.slantNeeded) {
      // The matrix is in 16.16 fixed point: 0x366A / 0x10000 is about 0.21, so a point 10 pixels
      // above the baseline moves about 2 pixels right. FT_Load_Glyph applies the transform, so it
      // is set before loading.
      FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
      FT_Set_Transform(face, &shear, nullptr);
    } else {
      FT_Set_Transform(face, nullptr, nullptr);
    }
    Glyph g;
    // A character the face lacks gives index 0, the face's own "missing" glyph, which is loaded
    // and cached like the rest.
    FT_UInt index = FT_Get_Char_Index(face, ch);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0) {
      // Emboldening works on the outline, so it comes before rendering; it also widens the
      // advance, which is read afterwards.
      if (entry.emboldenNeeded) FT_GlyphSlot_Embolden(face->glyph);
      if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        g.left = face->glyph->bitmap_left;
        g.top = face->glyph->bitmap_top;
        g.bitmap.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
        for (int y = 0; y < g.height; ++y) {
          // FreeType's rows can be padded to `pitch` bytes. They are copied without the padding,
          // which lets Draw pass the width as the stride.
          std::copy_n(bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch, g.width,
                      g.bitmap.begin() + static_cast<ptrdiff_t>(y) * g.width);
        }
      }
      // Advances are in 1/64 pixel and rounded to the nearest whole one: 480 (7.5 pixels) gives 8,
      // 470 gives 7.
      g.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    }
    // Failed glyphs are cached too, with no bitmap, so they are not tried again for each frame.
    // The pointer survives later insertions, as a rehash leaves an unordered_map's elements where
    // they are.
    return &glyphs.emplace(full, std::move(g)).first->second;
  }

  int Ascender(FaceEntry& entry, int pixelSize) {
    // Setting a size runs the face's hinting set-up: once per face and size.
    const auto key = std::make_pair(entry.face, pixelSize);
    if (auto it = ascenders.find(key); it != ascenders.end()) return it->second;
    FT_Set_Pixel_Sizes(entry.face, 0, static_cast<FT_UInt>(pixelSize));
    // Rounded up, so the top of the tallest letters stays inside the line: 912 / 64 = 14.25 gives
    // 15.
    const int a = static_cast<int>((entry.face->size->metrics.ascender + 63) >> 6);
    ascenders.emplace(key, a);
    return a;
  }

  int Height(FaceEntry& entry, int pixelSize) {
    const auto key = std::make_pair(entry.face, pixelSize);
    if (auto it = lineHeights.find(key); it != lineHeights.end()) return it->second;
    FT_Set_Pixel_Sizes(entry.face, 0, static_cast<FT_UInt>(pixelSize));
    const auto& m = entry.face->size->metrics;
    // The descender is negative below the baseline, so subtracting it adds its depth: 960 and -256
    // give 1216 / 64 = 19 pixels.
    const int h = static_cast<int>((m.ascender - m.descender + 63) >> 6);
    lineHeights.emplace(key, h);
    return h;
  }

  int Width(FaceEntry& entry, int pixelSize, std::u32string_view text) {
    int w = 0;
    for (char32_t c : text) w += GlyphOf(entry, pixelSize, c)->advance;
    return w;
  }

  // Splits at line ends first, then wraps each paragraph if asked. `maxWidth` matters only with
  // kWordWrap and a value above zero; otherwise lines keep their full width and Draw deals with
  // the excess.
  std::vector<Line> Layout(FaceEntry& entry, int pixelSize, const std::u32string& text, uint32_t format, int maxWidth) {
    std::vector<Line> lines;
    size_t start = 0;
    // `<=` lets a final line end open one more line: unwrapped "a\n" gives "a" and an empty line.
    // The break at the bottom ends the loop when no line end is left.
    while (start <= text.size()) {
      size_t end = text.find(U'\n', start);
      if (end == std::u32string::npos) end = text.size();
      std::u32string para = text.substr(start, end - start);
      if (!para.empty() && para.back() == U'\r') para.pop_back();
      if ((format & kWordWrap) != 0 && maxWidth > 0) {
        // Greedy: break after the last blank that fits, or inside a word longer than the line.
        while (!para.empty()) {
          int w = 0;
          size_t i = 0;
          size_t lastBlank = std::u32string::npos;
          for (; i < para.size(); ++i) {
            const int a = GlyphOf(entry, pixelSize, para[i])->advance;
            // `i > 0` lets the first glyph through even when it is wider than the line; without it
            // nothing would be cut off and the loop would never end.
            if (w + a > maxWidth && i > 0) break;
            if (para[i] == U' ') lastBlank = i;
            w += a;
          }
          if (i >= para.size()) {
            lines.push_back({para, w});
            para.clear();
            break;
          }
          // With glyphs 10 wide and maxWidth 50, "ab cde f" stops at 'e' and is cut at the blank,
          // giving "ab" and "cde f". "abcdefg" at 30 has no blank and becomes "abc", "def" and
          // "g".
          const size_t cut = lastBlank != std::u32string::npos ? lastBlank : i;
          std::u32string head = para.substr(0, cut);
          lines.push_back({head, Width(entry, pixelSize, head)});
          // The blank at the break is dropped with the head, so it neither starts the next line
          // nor counts in this one's width.
          para.erase(0, lastBlank != std::u32string::npos ? cut + 1 : cut);
        }
      } else {
        lines.push_back({para, Width(entry, pixelSize, para)});
      }
      if (end == text.size()) break;
      start = end + 1;
    }
    // An empty text with word wrap has added no line so far; one empty line makes it measure one
    // line high, as it does unwrapped.
    if (lines.empty()) lines.push_back({});
    return lines;
  }
};

TextRenderer& TextRenderer::Instance() {
  static TextRenderer renderer;
  return renderer;
}

TextRenderer::TextRenderer() : impl_(std::make_unique<Impl>()) {}

void TextRenderer::Prepare() {
  std::lock_guard lock(impl_->mutex);
  impl_->displayComing = true;
  if (impl_->fcReady || impl_->fcStarting.valid()) return;
  // The cache is read only while nothing is resolved yet, so its older answers cannot overwrite
  // newer ones from fontconfig.
  if (const base::CWideString folder = platform::CacheFolder(); !folder.IsEmpty() && impl_->faceFiles.empty()) {
    impl_->cacheFile = platform::PathBytes(folder) + "faces";
    impl_->ReadCache();
  }
  // With faces known from the cache, fontconfig waits until the first frame is out.
  if (!impl_->fromCache.empty()) return;
  impl_->fcStarting = std::async(std::launch::async, [] { return FcInit() == FcTrue; });
}
TextRenderer::~TextRenderer() = default;

bool TextRenderer::ConfirmCachedFaces() {
  std::lock_guard lock(impl_->mutex);
  Impl& m = *impl_;
  if (m.confirmed) return false;
  m.confirmed = true;
  bool changed = false;
  // The lock is held throughout, and the first look-up may have to run FcInit, so a thread drawing
  // meanwhile waits for all of it.
  for (const auto& [key, font] : m.fromCache) {
    std::string fresh = m.Resolve(font);
    if (fresh == m.faceFiles[key]) continue;
    m.faceFiles[key] = std::move(fresh);
    changed = true;
  }
  m.fromCache.clear();
  if (changed) {
    // The fonts drawn so far look their faces up again, and the next start finds the new ones.
    m.resolved.clear();
    m.WriteCache();
  }
  return changed;
}

void TextRenderer::PrepareFont(const TFontInfo& font, int pixelSize) {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->displayComing) return;  // nothing drawn soon
  // The size is clamped as in Draw, so that the glyphs land under the keys Draw will ask for.
  // Handled items stay in the list, which makes a repeated request end at the search below.
  const std::pair<TFontInfo, int> wanted{font, std::max(1, pixelSize)};
  if (std::find(impl_->fontsAhead.begin(), impl_->fontsAhead.end(), wanted) != impl_->fontsAhead.end()) return;
  impl_->fontsAhead.push_back(wanted);
  if (std::exchange(impl_->fontsAheadRunning, true)) return;  // the running helper takes it too
  // The lock is taken for each glyph only: a frame drawn meanwhile waits for
  // one glyph at most, and takes what is ready.
  impl_->fontsAheadDone = std::async(std::launch::async, [impl = impl_.get()] {
    for (;;) {
      std::pair<TFontInfo, int> item;
      FaceEntry* entry = nullptr;
      {
        std::lock_guard lock(impl->mutex);
        if (impl->fontsAheadNext >= impl->fontsAhead.size()) {
          // Cleared under the same lock that found the queue empty, so a font added afterwards
          // starts a new helper and none is left waiting.
          impl->fontsAheadRunning = false;
          return;
        }
        // Copied rather than referenced, as PrepareFont may grow the vector once the lock is
        // released.
        item = impl->fontsAhead[impl->fontsAheadNext++];
        entry = impl->Face(item.first);
      }
      if (entry == nullptr) continue;
      for (char32_t c = U' '; c <= U'~'; ++c) {
        std::lock_guard lock(impl->mutex);
        impl->GlyphOf(*entry, item.second, c);
      }
      std::lock_guard lock(impl->mutex);
      impl->Height(*entry, item.second);
    }
  });
}

std::string TextRenderer::FaceFile(const TFontInfo& font) {
  std::lock_guard lock(impl_->mutex);
  // Face is called for its effect as well: it makes sure faceFiles has the entry read below.
  if (impl_->Face(font) == nullptr) return {};
  const std::string key = font.face.ToUtf8() + "|" + (font.bold ? "b" : "") + "|" + (font.italic ? "i" : "");
  const std::string& value = impl_->faceFiles[key];
  return value.substr(value.find('|') + 1);
}

int TextRenderer::LineHeight(const TFontInfo& font, int pixelSize) {
  std::lock_guard lock(impl_->mutex);
  FaceEntry* e = impl_->Face(font);
  return e ? impl_->Height(*e, std::max(1, pixelSize)) : pixelSize;
}

int TextRenderer::Advance(const std::u32string& text, const TFontInfo& font, int pixelSize) {
  std::lock_guard lock(impl_->mutex);
  FaceEntry* e = impl_->Face(font);
  return e ? impl_->Width(*e, std::max(1, pixelSize), text) : 0;
}

Size TextRenderer::Measure(const CWideString& text, const TFontInfo& font, int pixelSize, uint32_t format,
                           int maxWidth) {
  std::lock_guard lock(impl_->mutex);
  FaceEntry* e = impl_->Face(font);
  if (e == nullptr) return {};
  pixelSize = std::max(1, pixelSize);
  // The ellipsis plays no part in measuring: the width is that of the uncut text, so a caller can
  // tell that it would not fit.
  const auto lines = impl_->Layout(*e, pixelSize, ToCodePoints(text), format, maxWidth);
  int w = 0;
  for (const Line& l : lines) w = std::max(w, l.width);
  return {w, impl_->Height(*e, pixelSize) * static_cast<int>(lines.size())};
}

void TextRenderer::Draw(Canvas& canvas, const CWideString& text, const Rect& rc, const TFontInfo& font, int pixelSize,
                        Color color, uint32_t format) {
  if (text.IsEmpty() || rc.IsEmpty()) return;
  std::lock_guard lock(impl_->mutex);
  FaceEntry* e = impl_->Face(font);
  if (e == nullptr) return;
  pixelSize = std::max(1, pixelSize);
  auto lines = impl_->Layout(*e, pixelSize, ToCodePoints(text), format, rc.Width());
  const int lineHeight = impl_->Height(*e, pixelSize);
  const int ascender = impl_->Ascender(*e, pixelSize);
  const int total = lineHeight * static_cast<int>(lines.size());
  int y = rc.top;
  if ((format & kAlignBottom) != 0) {
    // Text taller than the rectangle starts above it here and in the centred case: height 30 and
    // total 40 shift y by -5, and the clip trims both ends. With total 24 the centred shift is +3.
    y = rc.bottom - total;
  } else if ((format & kAlignVCenter) != 0) {
    y = rc.top + (rc.Height() - total) / 2;
  }
  const Rect saved = canvas.GetClip();
  canvas.SetClip(Intersect(saved, rc));
  for (Line& line : lines) {
    // Each line is shortened by itself. With glyphs of 10, an ellipsis of 12 and room for 60, a
    // line of 100 drops to 40 and ends at 52. In a very narrow rectangle only the ellipsis is
    // left.
    if ((format & kEndEllipsis) != 0 && line.width > rc.Width()) {
      const int dots = impl_->GlyphOf(*e, pixelSize, kEllipsis)->advance;
      while (!line.text.empty() && line.width + dots > rc.Width()) {
        line.width -= impl_->GlyphOf(*e, pixelSize, line.text.back())->advance;
        line.text.pop_back();
      }
      line.text.push_back(kEllipsis);
      line.width += dots;
    }
    int x = rc.left;
    if ((format & kAlignRight) != 0) {
      x = rc.right - line.width;
    } else if ((format & kAlignCenter) != 0) {
      x = rc.left + (rc.Width() - line.width) / 2;
    }
    const int baseline = y + ascender;
    const int startX = x;
    for (char32_t c : line.text) {
      const Glyph* g = impl_->GlyphOf(*e, pixelSize, c);
      // Blanks have no bitmap but still move the pen. `top` counts up from the baseline while
      // canvas rows count down, hence the subtraction.
      if (g->width > 0) canvas.DrawMask(g->bitmap.data(), g->width, g->height, g->width, x + g->left, baseline - g->top, color);
      x += g->advance;
    }
    if (font.underline) {
      // Size 28 gives a thickness of 2 and a line from baseline + 3 to baseline + 5; small sizes
      // keep at least one pixel.
      const int thick = std::max(1, pixelSize / 14);
      canvas.FillRect({startX, baseline + 1 + thick, x, baseline + 1 + 2 * thick}, color);
    }
    y += lineHeight;
  }
  canvas.SetClip(saved);
}

}  // namespace kit::render
