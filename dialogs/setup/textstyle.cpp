/*
 * Keeps an ordered table of text styles and stores such tables in a file of fixed-size
 * little-endian records. In memory the names are zero-padded UTF-8, in the file they are
 * Windows-1252, so encoding and decoding both convert through the shim functions. A style is
 * referred to by its index, so adding appends, and importing reuses an equal style where one is
 * found. The library variant loads its file on construction and writes it back on destruction,
 * unless loading found a file there that it could not read as a library.
 */
#include "dialogs/setup/textstyle.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "dialogs/shim_platform.h"

namespace {

constexpr unsigned kIdsDefault = 24580;
constexpr unsigned kIdsLyric = 24581;
constexpr unsigned kIdsComposer = 33208;
constexpr unsigned kIdsTitle = 33209;
constexpr unsigned kIdsPartNames = 33210;

constexpr char kLibraryTag[4] = {'L', 'T', 'S', 'L'};
constexpr std::uint8_t kLibraryVersion[4] = {0, 0, 0, 1};
constexpr char kLibraryFileName[] = "LyranoSt.tsl";

// Clearing the whole field first and copying at most cap - 1 bytes keeps a terminator in place and
// leaves no old text behind a shorter new one. The source must not lie inside dst, because dst is
// cleared before the source is read.
void CopyText(char* dst, std::size_t cap, std::string_view utf8) {
    std::memset(dst, 0, cap);
    auto fit = ly::shim::FitUtf8(utf8.substr(0, utf8.find('\0')), cap - 1);
    std::memcpy(dst, fit.data(), fit.size());
}

// The length is bounded by cap, so a field without a terminator is still read within its limits.
// The result points into the field and lasts only as long as the style stays alive and unchanged.
std::string_view TextOf(const char* field, std::size_t cap) {
    return std::string_view(field, strnlen(field, cap));
}

// A Windows-1252 field of CAP bytes (at most CAP - 1 used) to UTF-8.
void StoreFileText(char* dst, std::size_t cap, const std::uint8_t* src, std::size_t srcLen) {
    std::string_view raw(reinterpret_cast<const char*>(src), strnlen(reinterpret_cast<const char*>(src), srcLen));
    // This cut counts file bytes; CopyText cuts again because UTF-8 can be longer. With cap 32, 31
    // bytes of 0xE9 grow to 62 bytes, of which 30 (15 characters) are kept.
    if (raw.size() > cap - 1) raw = raw.substr(0, cap - 1);
    CopyText(dst, cap, ly::shim::Cp1252ToUtf8(raw));
}

// Converts before cutting, so the limit counts file bytes, and with one byte per character the cut
// cannot split one. The last byte stays zero.
void PutFileText(std::uint8_t* out, std::size_t cap, std::string_view utf8) {
    std::memset(out, 0, cap);
    std::string bytes = ly::shim::Utf8ToCp1252(utf8);
    if (bytes.size() > cap - 1) bytes.resize(cap - 1);
    std::memcpy(out, bytes.data(), bytes.size());
}

// Shifting byte by byte gives the same file on any host: 0xFF0000 is stored as 00 00 FF 00.
void PutLE32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t GetLE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

std::string_view tagETextStyle::GetName() const { return TextOf(name, sizeof name); }
void tagETextStyle::SetName(std::string_view utf8) { CopyText(name, sizeof name, utf8); }
std::string_view tagETextStyle::GetFaceName() const { return TextOf(font.lfFaceName, sizeof font.lfFaceName); }
void tagETextStyle::SetFaceName(std::string_view utf8) { CopyText(font.lfFaceName, sizeof font.lfFaceName, utf8); }

namespace ly {

// Compares only part of the style: weight, strikeout, character set and the remaining font fields
// are ignored. Two styles that differ in weight alone are the same here, while the table's
// operator== tells them apart.
bool SameTextStyle(const tagETextStyle& a, const tagETextStyle& b) {
    return a.color == b.color && a.extra == b.extra && a.font.lfHeight == b.font.lfHeight &&
           a.font.lfWidth == b.font.lfWidth && a.font.lfItalic == b.font.lfItalic &&
           a.font.lfUnderline == b.font.lfUnderline && a.GetName() == b.GetName() &&
           a.GetFaceName() == b.GetFaceName();
}

// Writes exactly 132 bytes: name at 0, five 32-bit values from 64, eight single bytes from 84,
// face name at 92, then color and extra at 124 and 128. There are no gaps, so two encoded records
// can be compared with memcmp.
void EncodeTextStyle(const tagETextStyle& s, std::uint8_t* out) {
    PutFileText(out, 64, s.GetName());
    const StyleFont& f = s.font;
    // Signed values travel as their two's complement bits: -16 is stored as F0 FF FF FF and
    // decoded to -16 again.
    PutLE32(out + 64, static_cast<std::uint32_t>(f.lfHeight));
    PutLE32(out + 68, static_cast<std::uint32_t>(f.lfWidth));
    PutLE32(out + 72, static_cast<std::uint32_t>(f.lfEscapement));
    PutLE32(out + 76, static_cast<std::uint32_t>(f.lfOrientation));
    PutLE32(out + 80, static_cast<std::uint32_t>(f.lfWeight));
    out[84] = f.lfItalic;
    out[85] = f.lfUnderline;
    out[86] = f.lfStrikeOut;
    out[87] = f.lfCharSet;
    out[88] = f.lfOutPrecision;
    out[89] = f.lfClipPrecision;
    out[90] = f.lfQuality;
    out[91] = f.lfPitchAndFamily;
    PutFileText(out + 92, 32, s.GetFaceName());
    PutLE32(out + 124, s.color);
    PutLE32(out + 128, s.extra);
}

// Mirrors EncodeTextStyle offset by offset; a change to one layout must be made in both. Numbers
// are taken over without range checks.
tagETextStyle DecodeTextStyle(const std::uint8_t* in) {
    tagETextStyle s;
    StoreFileText(s.name, sizeof s.name, in, 64);
    StyleFont& f = s.font;
    f.lfHeight = static_cast<std::int32_t>(GetLE32(in + 64));
    f.lfWidth = static_cast<std::int32_t>(GetLE32(in + 68));
    f.lfEscapement = static_cast<std::int32_t>(GetLE32(in + 72));
    f.lfOrientation = static_cast<std::int32_t>(GetLE32(in + 76));
    f.lfWeight = static_cast<std::int32_t>(GetLE32(in + 80));
    f.lfItalic = in[84];
    f.lfUnderline = in[85];
    f.lfStrikeOut = in[86];
    f.lfCharSet = in[87];
    f.lfOutPrecision = in[88];
    f.lfClipPrecision = in[89];
    f.lfQuality = in[90];
    f.lfPitchAndFamily = in[91];
    StoreFileText(f.lfFaceName, sizeof f.lfFaceName, in + 92, 32);
    s.color = GetLE32(in + 124);
    s.extra = GetLE32(in + 128);
    return s;
}

}  // namespace ly

// --- CETextStyleMgr

CETextStyleMgr::CETextStyleMgr() : m_styles(5) { SetDefaults(); }

CETextStyleMgr::~CETextStyleMgr() = default;

void CETextStyleMgr::SetSize(int n) {
    // Must come before the cast, which would turn -1 into a huge element count.
    if (n < 0) throw std::invalid_argument("text style count");
    m_styles.resize(static_cast<std::size_t>(n));
}

void CETextStyleMgr::RemoveAt(int index) {
    // Called only for its range check, which throws before an iterator is formed. Erasing moves
    // later styles down by one, so indexes held elsewhere past this point no longer match.
    ElementAt(index);
    m_styles.erase(m_styles.begin() + index);
}

void CETextStyleMgr::SetAt(int index, const tagETextStyle& style) { ElementAt(index) = style; }

// The reference is good only until the table next grows or shrinks, since the vector may move its
// elements.
tagETextStyle& CETextStyleMgr::ElementAt(int index) {
    if (index < 0 || index >= GetSize()) throw std::invalid_argument("text style index");
    return m_styles[static_cast<std::size_t>(index)];
}

const tagETextStyle& CETextStyleMgr::GetAt(int index) const {
    if (index < 0 || index >= GetSize()) throw std::invalid_argument("text style index");
    return m_styles[static_cast<std::size_t>(index)];
}

// Rewrites the first five slots and leaves later ones alone. The row order in kFixed is the slot
// order, which puts the title in slot 2 and the composer in slot 3.
void CETextStyleMgr::SetDefaults() {
    struct Fixed {
        unsigned nameId;
        std::int32_t height, weight;
        std::uint8_t italic;
        std::uint32_t color;
    };
    static constexpr Fixed kFixed[5] = {
        {kIdsDefault, -16, 0, 0, 0},
        {kIdsLyric, -13, 0, 0, 0xFF0000},
        {kIdsTitle, -32, 700, 1, 0},
        {kIdsComposer, -18, 700, 1, 0},
        {kIdsPartNames, -12, 700, 1, 0},
    };
    if (m_styles.size() < 5) m_styles.resize(5);
    for (int i = 0; i < 5; ++i) {
        tagETextStyle& s = m_styles[static_cast<std::size_t>(i)];
        s.SetName(ly::shim::LoadStringId(kFixed[i].nameId));
        s.font.lfHeight = kFixed[i].height;
        s.font.lfCharSet = 1;
        s.SetFaceName("Times New Roman");
        // Slot 0 keeps the weight, italic flag and color it already has; those columns of its row
        // are not applied.
        if (i > 0) {
            s.font.lfWeight = kFixed[i].weight;
            s.font.lfItalic = kFixed[i].italic;
            s.color = kFixed[i].color;
        }
    }
}

int CETextStyleMgr::Add(const tagETextStyle& style) {
    m_styles.push_back(style);
    return GetSize() - 1;
}

// Returns the first match by SameTextStyle, so the style found may still differ from the argument
// in weight or another ignored field.
int CETextStyleMgr::Find(const tagETextStyle& style) const {
    for (int i = 0; i < GetSize(); ++i)
        if (ly::SameTextStyle(m_styles[static_cast<std::size_t>(i)], style)) return i;
    return -1;
}

// Starts at 5 to pass over the slots SetDefaults fills. Only height and the italic flag decide:
// size 12 matches a height of -12, whatever the face or name.
int CETextStyleMgr::FindRecognitionStyle(int size, bool italic) const {
    for (int i = 5; i < GetSize(); ++i) {
        const tagETextStyle& s = m_styles[static_cast<std::size_t>(i)];
        if (static_cast<std::int64_t>(s.font.lfHeight) == -static_cast<std::int64_t>(size) &&
            (s.font.lfItalic != 0) == italic)
            return i;
    }
    return -1;
}

int CETextStyleMgr::AddRecognitionStyle(int size, bool italic) {
    if (m_styles.empty()) throw std::invalid_argument("empty text style table");
    tagETextStyle s = m_styles[0];
    // Negated in 64 bits, because negating the smallest int would overflow.
    s.font.lfHeight = static_cast<std::int32_t>(-static_cast<std::int64_t>(size));
    s.font.lfItalic = italic ? 1 : 0;
    char text[64];
    // The name carries only the size, so the upright and italic styles of one size share it. No
    // search is made here; a caller that wants to reuse a style asks FindRecognitionStyle first.
    std::snprintf(text, sizeof text, "Recognition %i", size);
    s.SetName(text);
    return Add(s);
}

int CETextStyleMgr::ImportStyle(const CETextStyleMgr& other, int index) {
    tagETextStyle s = other.GetAt(index);  // a copy: OTHER may be this table
    int found = Find(s);
    return found >= 0 ? found : Add(s);
}

// Fills map so that map[i] is the index in this table of the other table's style i. Each added
// style is seen by the next Find, so duplicates collapse: merging A, B, A into an empty table
// gives 0, 1, 0.
void CETextStyleMgr::MergeFrom(const CETextStyleMgr& other, std::vector<int>& map) {
    // Copy first: OTHER may be this table.
    std::vector<tagETextStyle> source = other.m_styles;
    map.assign(source.size(), -1);
    for (std::size_t i = 0; i < source.size(); ++i) {
        int j = Find(source[i]);
        if (j < 0) j = Add(source[i]);
        map[i] = j;
    }
}

// Compares the encoded records, so tables are equal when they would be saved alike. Names that
// differ only in characters Windows-1252 lacks both encode to '?' and count as equal.
bool CETextStyleMgr::operator==(const CETextStyleMgr& other) const {
    if (m_styles.size() != other.m_styles.size()) return false;
    for (std::size_t i = 0; i < m_styles.size(); ++i) {
        std::uint8_t a[ly::kTextStyleRecordSize], b[ly::kTextStyleRecordSize];
        ly::EncodeTextStyle(m_styles[i], a);
        ly::EncodeTextStyle(other.m_styles[i], b);
        if (std::memcmp(a, b, sizeof a) != 0) return false;
    }
    return true;
}

// --- CETextStyleLib

CETextStyleLib::CETextStyleLib() : CETextStyleLib(ly::shim::ProgramFolder() / kLibraryFileName) {}

CETextStyleLib::CETextStyleLib(std::filesystem::path path)
    : CETextStyleMgr(EmptyTable{}), m_path(std::move(path)) {
    // The result is not needed here: Load records in m_foreignFile whether the destructor may
    // write.
    Load();
}

CETextStyleLib::~CETextStyleLib() {
    // A file that is not a library we can read is never replaced unasked.
    if (!m_foreignFile) Save();
}

// Appends to the table without clearing it, so it expects to start from an empty one.
bool CETextStyleLib::Load() {
    std::ifstream in(m_path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        // A path that exists but cannot be opened counts as foreign and is left alone; a missing
        // file does not, so the destructor creates it.
        m_foreignFile = std::filesystem::exists(m_path, ec);
        return false;
    }
    std::uint8_t head[8];
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.gcount() != static_cast<std::streamsize>(sizeof head) || std::memcmp(head, kLibraryTag, 4) != 0 ||
        std::memcmp(head + 4, kLibraryVersion, 4) != 0) {
        m_foreignFile = true;
        return false;
    }
    m_foreignFile = false;
    std::uint8_t record[ly::kTextStyleRecordSize];
    for (;;) {
        in.read(reinterpret_cast<char*>(record), sizeof record);
        std::streamsize got = in.gcount();
        // Zero bytes is the regular end of the file. A partial last record makes the result false,
        // but the complete records before it stay in the table.
        if (got < static_cast<std::streamsize>(sizeof record)) return got == 0 && !in.bad();
        m_styles.push_back(ly::DecodeTextStyle(record));
    }
}

// Builds the whole file in memory before touching the disk. Called directly it also replaces a
// foreign file, and success clears the flag because the file is now a library.
bool CETextStyleLib::Save() {
    std::vector<std::uint8_t> bytes(8 + m_styles.size() * ly::kTextStyleRecordSize);
    std::memcpy(bytes.data(), kLibraryTag, 4);
    std::memcpy(bytes.data() + 4, kLibraryVersion, 4);
    for (std::size_t i = 0; i < m_styles.size(); ++i)
        ly::EncodeTextStyle(m_styles[i], bytes.data() + 8 + i * ly::kTextStyleRecordSize);
    if (!ly::shim::ReplaceFile(m_path, bytes)) return false;
    m_foreignFile = false;
    return true;
}

int CETextStyleLib::FindByName(std::string_view name) const {
    for (int i = 0; i < GetSize(); ++i)
        if (m_styles[static_cast<std::size_t>(i)].GetName() == name) return i;
    return -1;
}
