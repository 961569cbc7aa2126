// Fonts: faces mapped to font files loaded by path, LOGFONT sizes, metrics and enumeration.
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/gdi_private.h"
#include "platform/paths.h"

namespace ly {
namespace {

// Turns a LOGFONT or face name into a font file on disk, loads that file and works out pixel
// metrics, glyph indexes and advances from it. A face name is first tested as a numbered music
// font, then matched against a table of text faces, and the chosen path goes to LoadFontFile,
// which keeps loaded files in one cache for the whole process. MakeFont joins such a shared
// FontFile with the requested size and style in a FontInstance, whose methods then remember glyphs
// and advances per character code. Enumeration takes the same route: installed families are built
// through MakeFont and handed to the callback.
constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation/";
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";

// The cast to unsigned char matters: std::tolower is undefined for negative values, which plain
// char can hold for bytes above 0x7F.
std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// The error_code overload makes a missing or unreadable path give false instead of throwing.
bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Reads a big-endian 16-bit value from a font table. A read past the end gives 0, so a missing
// table yields zero metrics that LoadFontFile can replace. Signed reads wrap: bytes FF 38 give
// -200.
int Be16(const QByteArray& t, int off, bool isSigned) {
    if (off + 2 > t.size()) return 0;
    unsigned v = (static_cast<unsigned char>(t[off]) << 8) | static_cast<unsigned char>(t[off + 1]);
    return isSigned ? static_cast<std::int16_t>(v) : static_cast<int>(v);
}

// Text faces: the name Windows programs use and the files that stand in for it.
struct TextFace {
    const char* name;
    const char* liberation;  // stem: <stem>-Regular.ttf etc.
    const char* dejavu[4];   // regular, bold, italic, bold italic
};
// Row order matters: FaceFor picks rows 0, 1 and 2 by index as its sans, roman and fixed
// fallbacks, and DefaultFile uses row 0.
const TextFace kTextFaces[] = {
    {"Arial",
     "LiberationSans",
     {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
    {"Times New Roman",
     "LiberationSerif",
     {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"}},
    {"Courier New",
     "LiberationMono",
     {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf",
      "DejaVuSansMono-BoldOblique.ttf"}},
    {"MS Sans Serif",
     "LiberationSans",
     {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
    {"MS Shell Dlg",
     "LiberationSans",
     {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
};

// A name match, ignoring case, wins over the pitch and family bits. The result always refers to a
// row of the static table, so it stays valid.
const TextFace& FaceFor(const std::string& face, BYTE pitchAndFamily) {
    std::string l = Lower(face);
    if (l == "ms shell dlg 2") l = "ms shell dlg";
    for (const TextFace& f : kTextFaces)
        if (Lower(f.name) == l) return f;
    // Unknown faces: chosen by family, as the Windows font mapper does.
    switch (pitchAndFamily & 0xF0) {
        case FF_ROMAN:
            return kTextFaces[1];
        case FF_MODERN:
            return kTextFaces[2];
        default:
            break;
    }
    // Reached when the family bits are neither roman nor modern. FF_SWISS with FIXED_PITCH is
    // 0x21: the family 0x20 falls to the default case, then the low bits select Courier New.
    if ((pitchAndFamily & 0x03) == FIXED_PITCH) return kTextFaces[2];
    return kTextFaces[0];
}

// Tries the exact style in Liberation, then in DejaVu, then Liberation regular. The final DejaVu
// path is returned unchecked, so callers must test it or cope with a failed load.
std::string TextFaceFile(const TextFace& f, bool bold, bool italic) {
    static const char* kStyles[4] = {"Regular", "Bold", "Italic", "BoldItalic"};
    // Bold is bit 0 and italic bit 1, so bold italic gives 3; kStyles and the dejavu array must
    // both keep this order.
    int i = (bold ? 1 : 0) + (italic ? 2 : 0);
    std::string lib = std::string(kLiberation) + f.liberation + "-" + kStyles[i] + ".ttf";
    if (Exists(lib)) return lib;
    std::string dv = std::string(kDejaVu) + f.dejavu[i];
    if (Exists(dv)) return dv;
    std::string reg = std::string(kLiberation) + f.liberation + "-Regular.ttf";
    if (Exists(reg)) return reg;
    return std::string(kDejaVu) + f.dejavu[0];
}

// "Tessel01" .. "Tessel11": the number, or -1 for other names.
int MusicFontNumber(const std::string& face) {
    std::string l = Lower(face);
    // The length test must come first, since it makes indexes 6 and 7 valid below.
    if (l.size() != 8 || l.compare(0, 6, "tessel") != 0) return -1;
    if (!std::isdigit(static_cast<unsigned char>(l[6])) || !std::isdigit(static_cast<unsigned char>(l[7])))
        return -1;
    int n = (l[6] - '0') * 10 + (l[7] - '0');
    // Two digits are not enough: "Tessel00" and "Tessel12" get this far and are rejected here.
    return (n >= 1 && n <= 11) ? n : -1;
}

// A missing numbered file falls back to number 11. If that is missing too, the result is empty,
// which LoadFontFile answers with null.
std::string MusicFontFile(int n) {
    std::string folder = ProgramFontsFolder();
    char name[32];
    std::snprintf(name, sizeof name, "Tessel%02d.ttf", n);
    std::string p = folder + "/" + name;
    if (Exists(p)) return p;
    p = folder + "/Tessel11.ttf";
    return Exists(p) ? p : std::string();
}

std::shared_ptr<FontFile> DefaultFile() { return LoadFontFile(TextFaceFile(kTextFaces[0], false, false)); }

const std::uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

// Only 0x80 to 0x9F differ from Latin-1, so other bytes are their own code point. Byte 0x93 reads
// entry 19, giving 0x201C.
std::uint32_t Cp1252ToUnicode(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80];
    return c;
}

// The name is appended directly, so GetProgramFolder has to end with a separator.
std::string ProgramFontsFolder() { return GetProgramFolder() + "fonts"; }

// Music fonts ignore bold and italic. With no pitch information to pass on, an unknown face
// resolves to the first text face.
std::string FontFileFor(const std::string& face, bool bold, bool italic) {
    int n = MusicFontNumber(face);
    if (n > 0) return MusicFontFile(n);
    return TextFaceFile(FaceFor(face, 0), bold, italic);
}

// Returns null when the file can't be opened or parsed. Only successes are cached, so a failed
// path is tried again on the next call. Callers with the same path share one FontFile, so a change
// to it reaches all fonts built on it.
std::shared_ptr<FontFile> LoadFontFile(const std::string& path) {
    static std::map<std::string, std::shared_ptr<FontFile>> cache;
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    QFile f(QString::fromStdString(path));
    if (path.empty() || !f.open(QIODevice::ReadOnly)) return nullptr;
    auto ff = std::make_shared<FontFile>();
    ff->path = path;
    ff->data = f.readAll();
    // Loaded at pixel size 1; MakeFont sets the real size on its own copy.
    ff->raw = QRawFont(ff->data, 1.0, QFont::PreferNoHinting);
    if (!ff->raw.isValid()) return nullptr;
    // The same file through the font database: its glyphs can be embedded in PDF output.
    if (QGuiApplication::instance()) {
        // If registration fails, the family list is empty and the font loaded from the data stays
        // in use.
        int id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
        QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) {
            QFont qf(families.front());
            // Regular and bold files can share a family name, so the style name is needed to reach
            // this particular file.
            qf.setStyleName(ff->raw.styleName());
            qf.setPixelSize(100);
            qf.setHintingPreference(QFont::PreferNoHinting);
            QRawFont viaDatabase = QRawFont::fromFont(qf);
            // The database may substitute another font. Comparing the "head" tables, which carry a
            // checksum and other per-file values, guards against swapping in the wrong one.
            if (viaDatabase.isValid() && viaDatabase.fontTable("head") == ff->raw.fontTable("head")) {
                // Back to size 1, the same state as the font it replaces.
                viaDatabase.setPixelSize(1.0);
                ff->raw = viaDatabase;
            }
        }
    }
    // The lower bound keeps MakeFont from dividing by zero.
    ff->unitsPerEm = std::max(16, static_cast<int>(ff->raw.unitsPerEm()));
    QByteArray os2 = ff->raw.fontTable("OS/2");
    QByteArray hhea = ff->raw.fontTable("hhea");
    ff->hheaAscent = Be16(hhea, 4, true);
    // The table stores the descender as negative below the baseline; it is negated to match
    // winDescent, so -434 becomes 434.
    ff->hheaDescent = -Be16(hhea, 6, true);
    ff->hheaLineGap = Be16(hhea, 8, true);
    ff->maxAdvance = Be16(hhea, 10, false);
    // The last field read starts at byte 76 and is two bytes long, hence 78.
    if (os2.size() >= 78) {
        ff->avgCharWidth = Be16(os2, 2, true);
        ff->winAscent = Be16(os2, 74, false);
        ff->winDescent = Be16(os2, 76, false);
    }
    // Falls back to the hhea values, then to a 4:1 split of the em (800 and 200 for 1000 units).
    // After both steps the sum is positive, which MakeFont relies on when it divides by the cell
    // height.
    if (ff->winAscent + ff->winDescent <= 0) {
        ff->winAscent = ff->hheaAscent;
        ff->winDescent = ff->hheaDescent;
    }
    if (ff->winAscent + ff->winDescent <= 0) {
        ff->winAscent = ff->unitsPerEm * 4 / 5;
        ff->winDescent = ff->unitsPerEm / 5;
    }
    if (ff->avgCharWidth <= 0) ff->avgCharWidth = ff->unitsPerEm / 2;
    // Without a slash, rfind returns npos and adding 1 wraps to 0, so the whole path is taken as
    // the file name.
    std::string file = path.substr(path.rfind('/') + 1);
    // Judged by the file actually loaded, not the face asked for, so a music face that fell back
    // to a text font is not treated as symbol.
    ff->symbol = MusicFontNumber(file.substr(0, file.find('.'))) > 0;
    cache[path] = ff;
    return ff;
}

// Returns null only when neither the chosen file nor the default text font loads.
std::shared_ptr<FontInstance> MakeFont(const LOGFONT& lfIn) {
    LOGFONT lf = lfIn;
    // The name may fill the array without a terminator, and std::string reads up to the first
    // zero.
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    std::string face(lf.lfFaceName);
    bool bold = lf.lfWeight >= FW_SEMIBOLD;
    bool italic = lf.lfItalic != 0;
    std::shared_ptr<FontFile> file;
    int music = MusicFontNumber(face);
    if (music > 0)
        file = LoadFontFile(MusicFontFile(music));
    else
        file = LoadFontFile(TextFaceFile(FaceFor(face, lf.lfPitchAndFamily), bold, italic));
    if (!file) file = DefaultFile();
    if (!file) return nullptr;

    auto fi = std::make_shared<FontInstance>();
    fi->file = file;
    fi->lf = lf;
    const double upem = file->unitsPerEm;
    const double cell = file->winAscent + file->winDescent;
    int height = lf.lfHeight;
    if (height == 0) height = 16;  // a cell of 16 pixels, like the system font
    // Clamping before the sign is flipped below also keeps that negation within range.
    height = std::clamp(height, -16384, 16384);
    TEXTMETRIC& tm = fi->tm;
    if (height < 0) {
        // Character height: the em is -lfHeight pixels.
        fi->em = -static_cast<double>(height);
        // With 2048 units per em, ascent 1854, descent 434 and lfHeight -20, the ascent is 18, the
        // descent 4 and the height 22.
        tm.tmAscent = static_cast<LONG>(std::lround(file->winAscent * fi->em / upem));
        tm.tmDescent = static_cast<LONG>(std::lround(file->winDescent * fi->em / upem));
        tm.tmHeight = tm.tmAscent + tm.tmDescent;
        // The height is negative here, so adding it subtracts the em: 22 - 20 leaves 2.
        tm.tmInternalLeading = tm.tmHeight + height;
    } else {
        // Cell height: ascent + descent is lfHeight pixels.
        fi->em = height * upem / cell;
        tm.tmHeight = height;
        tm.tmAscent = static_cast<LONG>(std::lround(file->winAscent * height / cell));
        // Taken as the remainder so that ascent plus descent equals the requested height exactly;
        // rounding both could miss by a pixel.
        tm.tmDescent = height - tm.tmAscent;
        tm.tmInternalLeading = height - static_cast<LONG>(std::lround(fi->em));
    }
    if (tm.tmInternalLeading < 0) tm.tmInternalLeading = 0;
    const double scale = fi->em / upem;
    const double naturalAvg = file->avgCharWidth * scale;
    // Horizontal scale only: lfWidth 12 against a natural average of 8 gives 1.5.
    if (lf.lfWidth > 0 && naturalAvg > 0) fi->stretch = lf.lfWidth / naturalAvg;
    // The line gap counts only as far as the win cell has not already used it up. A gap of 67 with
    // a cell 100 units taller than the hhea extent gives -33, which becomes 0 below.
    int gap = file->hheaLineGap - static_cast<int>(cell - (file->hheaAscent + file->hheaDescent));
    tm.tmExternalLeading = static_cast<LONG>(std::lround(std::max(0, gap) * scale));
    tm.tmAveCharWidth = lf.lfWidth > 0 ? lf.lfWidth : static_cast<LONG>(std::lround(naturalAvg));
    tm.tmMaxCharWidth = static_cast<LONG>(std::lround(file->maxAdvance * scale * fi->stretch));
    tm.tmWeight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = file->symbol ? 0x20 : 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = file->symbol ? 0x20 : 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = italic ? 1 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    tm.tmPitchAndFamily = TMPF_VECTOR | TMPF_TRUETYPE | VARIABLE_PITCH;
    tm.tmCharSet = file->symbol ? SYMBOL_CHARSET : ANSI_CHARSET;
    fi->raw = file->raw;
    fi->raw.setPixelSize(fi->em);
    // Escapement is in tenths of a degree: 450 becomes 45.
    fi->angle = lf.lfEscapement / 10.0;
    return fi;
}

// Symbol fonts take each byte as a code. Other text is decoded as UTF-8, and a byte that starts no
// valid sequence is read as Windows-1252, so both encodings may be mixed in one string.
std::vector<std::uint32_t> FontInstance::Codes(std::string_view text) const {
    std::vector<std::uint32_t> out;
    out.reserve(text.size());
    if (file->symbol) {
        for (char c : text) out.push_back(static_cast<unsigned char>(c));
        return out;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = s[i];
        // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. Stray
        // continuation bytes give 0 and count as invalid.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        std::uint32_t cp = 0;
        if (ok && len == 1) cp = c;
        if (ok && len > 1) {
            // The mask keeps the payload bits of the lead byte, 0x1F for two bytes. C3 A9 gives 3,
            // then (3 << 6) | 0x29 = 0xE9.
            cp = c & (0x7F >> len);
            for (int k = 1; k < len && ok; ++k) {
                if ((s[i + k] & 0xC0) != 0x80) ok = false;
                cp = (cp << 6) | (s[i + k] & 0x3F);
            }
            // Rejects values written in more bytes than needed, such as C0 80, and those beyond
            // the Unicode range.
            if (ok && (cp < (len == 2 ? 0x80u : len == 3 ? 0x800u : 0x10000u) || cp > 0x10FFFF)) ok = false;
        }
        if (!ok) {
            out.push_back(Cp1252ToUnicode(c));
            // Only one byte is consumed, so the following bytes get their own chance to start a
            // sequence.
            ++i;
        } else {
            out.push_back(cp);
            i += static_cast<size_t>(len);
        }
    }
    return out;
}

// Values above 0xFF are taken as character codes already and pass through unchanged.
std::uint32_t FontInstance::CodeForByte(UINT ch) const {
    if (file->symbol || ch > 0xFF) return ch;
    return Cp1252ToUnicode(static_cast<unsigned char>(ch));
}

// Index 0 means no glyph; it is cached as well, so a missing character is searched for only once.
quint32 FontInstance::Glyph(std::uint32_t code) const {
    auto it = glyphs_.find(code);
    if (it != glyphs_.end()) return it->second;
    auto lookup = [&](std::uint32_t cp) -> quint32 {
        char32_t c = cp;
        QString s = QString::fromUcs4(&c, 1);
        QVector<quint32> g = raw.glyphIndexesForString(s);
        return g.isEmpty() ? 0 : g[0];
    };
    quint32 g = 0;
    if (file->symbol && code < 0x100) {
        // Symbol fonts usually map their characters at 0xF000 and up, so 0x41 is tried as 0xF041
        // first, then as 0x41, then through Windows-1252.
        g = lookup(0xF000 | code);
        if (!g) g = lookup(code);
        if (!g) g = lookup(Cp1252ToUnicode(static_cast<unsigned char>(code)));
    } else {
        g = lookup(code);
    }
    glyphs_[code] = g;
    return g;
}

int FontInstance::Advance(std::uint32_t code) const {
    auto it = advances_.find(code);
    if (it != advances_.end()) return it->second;
    quint32 g = Glyph(code);
    QVector<QPointF> adv = raw.advancesForGlyphIndexes(QVector<quint32>{g});
    // Rounded after stretching: an advance of 7.3 at stretch 1.5 is 10.95, stored as 11.
    int a = adv.isEmpty() ? 0 : static_cast<int>(std::lround(adv[0].x() * stretch));
    advances_[code] = a;
    return a;
}

GLYPHMETRICS FontInstance::Metrics(std::uint32_t code) const {
    GLYPHMETRICS gm{};
    quint32 g = Glyph(code);
    QRectF box = raw.boundingRect(g);
    int adv = Advance(code);
    gm.gmCellIncX = static_cast<SHORT>(adv);
    gm.gmCellIncY = 0;
    // Blank glyphs such as the space report a 1 by 1 box but keep their advance.
    if (box.isEmpty()) {
        gm.gmBlackBoxX = 1;
        gm.gmBlackBoxY = 1;
        gm.gmptGlyphOrigin = POINT{0, 0};
        return gm;
    }
    double l = box.left() * stretch, r = box.right() * stretch;
    // Edges round outward so partly covered pixels are included: 0.4 to 6.2 becomes 0 to 7.
    int left = static_cast<int>(std::floor(l));
    int right = static_cast<int>(std::ceil(r));
    // Qt's y axis points down, hence the sign change. A box from -9.3 to 2.1 gives top 10 and
    // bottom -3, so 13 rows.
    int top = static_cast<int>(std::ceil(-box.top()));  // above the baseline, y up
    int bottom = static_cast<int>(std::floor(-box.bottom()));
    gm.gmBlackBoxX = static_cast<UINT>(std::max(1, right - left));
    gm.gmBlackBoxY = static_cast<UINT>(std::max(1, top - bottom));
    gm.gmptGlyphOrigin = POINT{left, top};
    return gm;
}

// A text face is listed when its regular style exists in either font folder; music fonts are
// listed only for their own files, without the fallback to number 11.
std::vector<std::string> FontFamilies() {
    std::vector<std::string> out;
    for (const TextFace& f : kTextFaces)
        if (Exists(TextFaceFile(f, false, false))) out.push_back(f.name);
    std::string folder = ProgramFontsFolder();
    for (int n = 1; n <= 11; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Tessel%02d", n);
        if (Exists(folder + "/" + name + ".ttf")) out.push_back(name);
    }
    return out;
}

}  // namespace ly

namespace {

// A null or empty family matches all names. Returns the callback's last value, 1 if nothing
// matched, or 0 without a callback.
int EnumFaces(HDC hdc, const char* family, BYTE charset, FONTENUMPROC proc, LPARAM lParam) {
    if (!proc) return 0;
    int last = 1;
    for (const std::string& name : ly::FontFamilies()) {
        if (family && *family && ly::Lower(name) != ly::Lower(family)) continue;
        LOGFONT lf{};
        lf.lfHeight = 16;
        lf.lfWeight = FW_NORMAL;
        // The structure starts zeroed, so copying one character less than the array holds leaves a
        // terminator.
        std::strncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
        auto font = ly::MakeFont(lf);
        if (!font) continue;
        bool symbol = font->file->symbol;
        BYTE cs = symbol ? SYMBOL_CHARSET : ANSI_CHARSET;
        if (charset != DEFAULT_CHARSET && charset != cs) continue;
        ENUMLOGFONT elf{};
        elf.elfLogFont = lf;
        elf.elfLogFont.lfCharSet = cs;
        elf.elfLogFont.lfPitchAndFamily = VARIABLE_PITCH | (symbol ? FF_DECORATIVE : FF_SWISS);
        if (name == "Times New Roman") elf.elfLogFont.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
        if (name == "Courier New") elf.elfLogFont.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        std::strncpy(elf.elfFullName, name.c_str(), LF_FULLFACESIZE - 1);
        std::strncpy(elf.elfStyle, "Regular", LF_FACESIZE - 1);
        NEWTEXTMETRIC ntm{};
        static_cast<TEXTMETRIC&>(ntm) = font->tm;
        // These three are in font design units, unlike the TEXTMETRIC part, which is in pixels for
        // a cell height of 16.
        ntm.ntmSizeEM = static_cast<UINT>(font->file->unitsPerEm);
        ntm.ntmCellHeight = static_cast<UINT>(font->file->winAscent + font->file->winDescent);
        ntm.ntmAvgWidth = static_cast<UINT>(font->file->avgCharWidth);
        // The LOGFONT is the first member of ENUMLOGFONT, so the callback can cast the pointer
        // back to read the full name and style. A zero result stops the enumeration.
        last = proc(reinterpret_cast<const LOGFONT*>(&elf), &ntm, TRUETYPE_FONTTYPE, lParam);
        if (last == 0) break;
    }
    return last;
}

}  // namespace

int EnumFontFamilies(HDC hdc, LPCTSTR family, FONTENUMPROC proc, LPARAM lParam) {
    return EnumFaces(hdc, family, DEFAULT_CHARSET, proc, lParam);
}

int EnumFontFamiliesEx(HDC hdc, LOGFONT* filter, FONTENUMPROC proc, LPARAM lParam, DWORD) {
    if (!filter) return EnumFaces(hdc, nullptr, DEFAULT_CHARSET, proc, lParam);
    char face[LF_FACESIZE];
    // Copied so that the terminator can be forced without changing the caller's filter.
    std::memcpy(face, filter->lfFaceName, LF_FACESIZE);
    face[LF_FACESIZE - 1] = 0;
    return EnumFaces(hdc, face, filter->lfCharSet, proc, lParam);
}
