/*
 * Keeps tables of text styles and moves them between memory, the score file's section and the
 * fixed-size records of a library file. Lookups use a loose equality and append what they do not
 * find, so indexes handed out earlier stay valid, while change checks compare whole encoded
 * records. The library loads itself when constructed and saves itself when destroyed. In between,
 * m_stored holds the styles as last read or saved, and m_foreignFile tells whether the file at the
 * save path has to be moved aside before a save.
 */
#include "score/textstyle.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "platform/bytes.h"
#include "platform/datafiles.h"
#include "platform/fieldtext.h"
#include "platform/files.h"
#include "platform/interaction.h"
#include "platform/logfont_bytes.h"
#include "platform/stringtable.h"
#include "records/recordstream.h"

namespace {

// String table ids of the fixed styles' names. Their order is not the table's order: the title
// style sits at index 2 and the composer style at 3.
constexpr unsigned kIdsDefault = 24580;
constexpr unsigned kIdsLyric = 24581;
constexpr unsigned kIdsComposer = 33208;
constexpr unsigned kIdsTitle = 33209;
constexpr unsigned kIdsPartNames = 33210;

// Tag and version form the 8-byte head of a library file. A file that differs in either one counts
// as not a library, so a new version number here would make existing libraries foreign.
constexpr char kLibraryTag[4] = {'L', 'T', 'S', 'L'};
constexpr std::uint8_t kLibraryVersion[4] = {0, 0, 0, 1};
constexpr char kLibraryFileName[] = "LyranoSt.tsl";
constexpr unsigned kSaveFailedString = 24680;  // "Warning: File save failed\n"

// A save may replace a regular file or take a free place; a folder or any other kind of file at
// the path is never moved or replaced.
bool IsRegularFile(const std::filesystem::path& path) {
    // The status follows symbolic links, so a link to a regular file counts as regular. On an
    // error the type is not regular and the answer is false.
    std::error_code ec;
    return std::filesystem::status(path, ec).type() == std::filesystem::file_type::regular;
}

// A path whose status cannot be found out is neither free nor regular, so it counts as taken.
bool IsFreeOrRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::file_type type = std::filesystem::status(path, ec).type();
    return type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::regular;
}

// Clearing the whole field first pads it with zeros, so equal texts give equal bytes, which the
// memcmp tests on encoded styles rely on. The text is cut to CAP - 1 bytes to keep a closing NUL.
void PutFileText(std::uint8_t* out, std::size_t cap, std::string_view utf8) {
    std::memset(out, 0, cap);
    std::string raw = ly::fieldtext::ToFile(utf8, cap - 1);
    std::memcpy(out, raw.data(), raw.size());
}

// A field filled to its last byte has no NUL, so the length is capped at the field size.
std::string_view RawText(const std::uint8_t* in, std::size_t cap) {
    const char* p = reinterpret_cast<const char*>(in);
    return {p, strnlen(p, cap)};
}

}  // namespace

std::string_view tagETextStyle::GetName() const { return ly::fieldtext::FieldText(name, sizeof name); }
void tagETextStyle::SetName(std::string_view utf8) { ly::fieldtext::SetField(name, sizeof name, utf8); }
std::string_view tagETextStyle::GetFaceName() const {
    return ly::fieldtext::FieldText(font.lfFaceName, sizeof font.lfFaceName);
}
void tagETextStyle::SetFaceName(std::string_view utf8) {
    ly::fieldtext::SetField(font.lfFaceName, sizeof font.lfFaceName, utf8);
}

namespace ly {

// Styles that differ only in weight are equal here, so Find and the merges treat them as one.
// CETextStyleMgr's operator== and the library's IsChanged do tell them apart.
bool SameTextStyle(const tagETextStyle& a, const tagETextStyle& b) {
    return a.color == b.color && a.extra == b.extra && a.font.lfHeight == b.font.lfHeight &&
           a.font.lfWidth == b.font.lfWidth && a.font.lfItalic == b.font.lfItalic &&
           a.font.lfUnderline == b.font.lfUnderline && a.GetName() == b.GetName() &&
           a.GetFaceName() == b.GetFaceName();
}

// OUT must have room for 132 bytes: the name at 0, the font at 64, the colour at 124 and the extra
// value at 128. DecodeTextStyle reads the same offsets, so both have to change together.
void EncodeTextStyle(const tagETextStyle& s, std::uint8_t* out) {
    PutFileText(out, 64, s.GetName());
    std::uint8_t font[ly::kLogFontBytes];
    ly::LogFontToBytes(s.font, font);
    std::memcpy(out + 64, font, sizeof font);
    ly::StoreU32LE(out + 124, s.color);
    ly::StoreU32LE(out + 128, s.extra);
}

tagETextStyle DecodeTextStyle(const std::uint8_t* in) {
    tagETextStyle s;
    ly::fieldtext::SetFieldFromFile(s.name, sizeof s.name, RawText(in, 64));
    ly::LogFontFromBytes(in + 64, ly::kLogFontBytes, s.font);
    s.color = ly::LoadU32LE(in + 124);
    s.extra = ly::LoadU32LE(in + 128);
    return s;
}

}  // namespace ly

// --- CETextStyleMgr

CETextStyleMgr::CETextStyleMgr() : m_styles(5) { SetDefaults(); }

CETextStyleMgr::~CETextStyleMgr() = default;

// Growing adds blank styles and shrinking drops the last ones. A negative count is refused before
// the cast, which would turn it into a huge size.
void CETextStyleMgr::SetSize(int n) {
    if (n < 0) throw std::invalid_argument("text style count");
    m_styles.resize(static_cast<std::size_t>(n));
}

void CETextStyleMgr::RemoveAt(int index) {
    // Called for its bounds check alone: a bad index throws before the erase. Styles after INDEX
    // move down by one, so indexes kept elsewhere for them must be adjusted.
    ElementAt(index);
    m_styles.erase(m_styles.begin() + index);
}

void CETextStyleMgr::SetAt(int index, const tagETextStyle& style) { ElementAt(index) = style; }

// The reference holds only until the table is resized, added to or replaced.
tagETextStyle& CETextStyleMgr::ElementAt(int index) {
    if (index < 0 || index >= GetSize()) throw std::invalid_argument("text style index");
    return m_styles[static_cast<std::size_t>(index)];
}

const tagETextStyle& CETextStyleMgr::GetAt(int index) const {
    if (index < 0 || index >= GetSize()) throw std::invalid_argument("text style index");
    return m_styles[static_cast<std::size_t>(index)];
}

// Sets the listed fields only; the rest of each style and all styles from index 5 on stay as they
// are. Negative heights ask GDI for the character height and not the cell height. Colours are
// 0x00BBGGRR, so the lyric style's 0xFF0000 is blue.
void CETextStyleMgr::SetDefaults() {
    struct Fixed {
        unsigned nameId;
        std::int32_t height, weight;
        std::uint8_t italic;
        std::uint32_t color;
    };
    static constexpr Fixed kFixed[5] = {
        {kIdsDefault, -16, 0, 0, 0},    {kIdsLyric, -13, 0, 0, 0xFF0000}, {kIdsTitle, -32, 700, 1, 0},
        {kIdsComposer, -18, 700, 1, 0}, {kIdsPartNames, -12, 700, 1, 0},
    };
    if (m_styles.size() < 5) m_styles.resize(5);
    for (int i = 0; i < 5; ++i) {
        tagETextStyle& s = m_styles[static_cast<std::size_t>(i)];
        // A name missing from the string table leaves the style with an empty name.
        s.SetName(ly::LoadStringById(kFixed[i].nameId).value_or(""));
        s.font.lfHeight = kFixed[i].height;
        s.font.lfCharSet = 1;
        s.SetFaceName("Times New Roman");
        // Style 0 keeps the weight, italic flag and colour it already has; its values for them in
        // kFixed are not used.
        if (i > 0) {
            s.font.lfWeight = kFixed[i].weight;
            s.font.lfItalic = kFixed[i].italic;
            s.color = kFixed[i].color;
        }
    }
}

// No search for an equal style is made here; callers that want no duplicates use Find first, as
// MergeFrom does.
int CETextStyleMgr::Add(const tagETextStyle& style) {
    m_styles.push_back(style);
    return GetSize() - 1;
}

// With several equal styles, the lowest index is returned.
int CETextStyleMgr::Find(const tagETextStyle& style) const {
    for (int i = 0; i < GetSize(); ++i)
        if (ly::SameTextStyle(m_styles[static_cast<std::size_t>(i)], style)) return i;
    return -1;
}

// The search starts after the five fixed styles, so none of them is taken for a recognition style.
// SIZE is compared with the negated height: size 12 matches a height of -12. The negation is done
// in 64 bits so that it cannot overflow.
int CETextStyleMgr::FindRecognitionStyle(int size, bool italic) const {
    for (int i = 5; i < GetSize(); ++i) {
        const tagETextStyle& s = m_styles[static_cast<std::size_t>(i)];
        if (static_cast<std::int64_t>(s.font.lfHeight) == -static_cast<std::int64_t>(size) &&
            (s.font.lfItalic != 0) == italic)
            return i;
    }
    return -1;
}

// Face, weight, colour and the other fields are copied from style 0, which is why an empty table
// throws. Size 14 in italic gives height -14 and the name "Recognition 14", the same name as the
// upright one. An existing match is not looked for; that is FindRecognitionStyle's work.
int CETextStyleMgr::AddRecognitionStyle(int size, bool italic) {
    if (m_styles.empty()) throw std::invalid_argument("empty text style table");
    tagETextStyle s = m_styles[0];
    s.font.lfHeight = static_cast<std::int32_t>(-static_cast<std::int64_t>(size));
    s.font.lfItalic = italic ? 1 : 0;
    char text[64];
    std::snprintf(text, sizeof text, "Recognition %i", size);
    s.SetName(text);
    return Add(s);
}

int CETextStyleMgr::ImportStyle(const CETextStyleMgr& other, int index) {
    tagETextStyle s = other.GetAt(index);  // a copy: OTHER may be this table
    // When OTHER is this table, the result is the first equal style, which can lie before INDEX.
    int found = Find(s);
    return found >= 0 ? found : Add(s);
}

void CETextStyleMgr::MergeFrom(const CETextStyleMgr& other, std::vector<int>& map) {
    // Copy first: OTHER may be this table.
    std::vector<tagETextStyle> source = other.m_styles;
    map.assign(source.size(), -1);
    // A style added here is found by later rounds, so duplicates in the source share one index. A
    // table {A, B} merged with {B, C, C} becomes {A, B, C}, and the map is {1, 2, 2}.
    for (std::size_t i = 0; i < source.size(); ++i) {
        int j = Find(source[i]);
        if (j < 0) j = Add(source[i]);
        map[i] = j;
    }
}

bool CETextStyleMgr::Read(RecordReader& reader) {
    // The smallest stored style: two empty texts and the fixed-size fields.
    constexpr std::int64_t kMinStyleBytes = 2 + 5 * 4 + 8 + 2 + 4 + 4;
    std::int32_t n = reader.ReadS32();
    if (reader.HasError()) return false;
    // The smallest style takes 40 bytes, so a count of 3 with 100 bytes left fails here, before
    // memory is set aside for it. The product is 64-bit and cannot overflow.
    if (n < 0 || std::int64_t(n) * kMinStyleBytes > reader.Remaining()) {
        reader.SetError();
        return false;
    }
    // Styles are read into a local list, so a failure halfway returns with m_styles untouched.
    std::vector<tagETextStyle> styles(static_cast<std::size_t>(n));
    for (tagETextStyle& s : styles) {
        // The buffer is one byte larger than the text limit, so a closing NUL remains after a text
        // of full length.
        char raw[64] = {};
        reader.ReadString(raw, 63);
        ly::fieldtext::SetFieldFromFile(s.name, sizeof s.name, std::string_view(raw, strnlen(raw, 63)));
        // The fields carry no labels in the file, so their order and widths must match Write
        // exactly.
        LOGFONT& f = s.font;
        f.lfHeight = reader.ReadS32();
        f.lfWidth = reader.ReadS32();
        f.lfEscapement = reader.ReadS32();
        f.lfOrientation = reader.ReadS32();
        f.lfWeight = reader.ReadS32();
        f.lfItalic = reader.ReadU8();
        f.lfUnderline = reader.ReadU8();
        f.lfStrikeOut = reader.ReadU8();
        f.lfCharSet = reader.ReadU8();
        f.lfOutPrecision = reader.ReadU8();
        f.lfClipPrecision = reader.ReadU8();
        f.lfQuality = reader.ReadU8();
        f.lfPitchAndFamily = reader.ReadU8();
        char face[32] = {};
        reader.ReadString(face, 31);
        ly::fieldtext::SetFieldFromFile(f.lfFaceName, sizeof f.lfFaceName,
                                        std::string_view(face, strnlen(face, 31)));
        s.color = reader.ReadU32();
        s.extra = reader.ReadU32();
        if (reader.HasError()) return false;
    }
    m_styles = std::move(styles);
    return true;
}

// Counterpart of Read: a field added here must be added there at the same place, and counted in
// the smallest style size. The limits of 63 and 31 bytes are those of Read's text buffers.
void CETextStyleMgr::Write(RecordWriter& writer) const {
    writer.WriteBE(static_cast<std::uint32_t>(m_styles.size()), 4);
    for (const tagETextStyle& s : m_styles) {
        std::string name = ly::fieldtext::ToFile(s.GetName(), 63);
        writer.WriteBytes(name.data(), name.size());
        const LOGFONT& f = s.font;
        for (std::int32_t v : {f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight})
            writer.WriteBE(static_cast<std::uint32_t>(v), 4);
        for (std::uint8_t b : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision,
                               f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily})
            writer.WriteBE(b, 1);
        std::string face = ly::fieldtext::ToFile(s.GetFaceName(), 31);
        writer.WriteBytes(face.data(), face.size());
        writer.WriteBE(s.color, 4);
        writer.WriteBE(s.extra, 4);
    }
}

bool ReadOldStyleMap(std::vector<OldStyleMapEntry>& table, RecordReader& reader) {
    table.clear();
    std::int16_t c = reader.ReadS16();
    if (reader.HasError()) return false;
    // A count of zero or less is a valid empty map, not a damaged record.
    if (c < 1) return true;
    // Each entry takes 4 bytes, so a count of 3 needs 12 bytes left in the record.
    if (std::int64_t(c) * 4 > reader.Remaining()) {
        reader.SetError();
        return false;
    }
    table.resize(static_cast<std::size_t>(c));
    for (OldStyleMapEntry& e : table) {
        e.value[0] = reader.ReadS16();
        e.value[1] = reader.ReadS16();
    }
    return true;
}

// Comparing encoded records takes in weight and the other font fields. Texts are compared in their
// file form, so stray bytes after a name's NUL make no difference.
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

CETextStyleLib::CETextStyleLib()
    : CETextStyleLib(ly::UserDataFilePath(kLibraryFileName), ly::FindDataFile(kLibraryFileName), true) {}

// Reading and saving share one path, and a missing folder is not made.
CETextStyleLib::CETextStyleLib(std::filesystem::path path) : CETextStyleLib(path, path, false) {}

CETextStyleLib::CETextStyleLib(std::filesystem::path savePath, std::filesystem::path readPath,
                               bool makeFolder)
    : CETextStyleMgr(EmptyTable{}),
      m_path(std::move(savePath)),
      m_readPath(std::move(readPath)),
      m_makeFolder(makeFolder) {
    // Load appends to m_styles, so the base is built as an empty table, without the fixed styles.
    Load();
}

CETextStyleLib::~CETextStyleLib() {
    bool saved;
    if (m_foreignFile) {
        // A file that is not a library we can read is never replaced while nothing changed;
        // after a change it is kept beside the library.
        if (!IsChanged()) return;
        // The order matters: Save replaces a regular file at the path, so it runs only after the
        // foreign file has been moved away.
        saved = MoveForeignFileAside() && Save();
    } else {
        // This runs without a change too, so a library read from the shipped copy gets its own
        // file at the save path.
        saved = Save();
    }
    if (!saved) {
        const std::string text = ly::LoadStringById(kSaveFailedString).value_or("") + m_path.string();
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    }
}

// The comparison goes position by position, so reordering the styles counts as a change.
bool CETextStyleLib::IsChanged() const {
    if (m_styles.size() != m_stored.size()) return true;
    for (std::size_t i = 0; i < m_styles.size(); ++i) {
        std::uint8_t a[ly::kTextStyleRecordSize], b[ly::kTextStyleRecordSize];
        ly::EncodeTextStyle(m_styles[i], a);
        ly::EncodeTextStyle(m_stored[i], b);
        if (std::memcmp(a, b, sizeof a) != 0) return true;
    }
    return false;
}

bool CETextStyleLib::MoveForeignFileAside() {
    if (!IsRegularFile(m_path)) return false;
    std::error_code ec;
    for (int n = 1; n < 100; ++n) {
        std::filesystem::path backup = m_path;
        // The names tried are ".bak", then ".bak2" up to ".bak99".
        backup += n == 1 ? ".bak" : ".bak" + std::to_string(n);
        // A rename can replace an existing file, so a name that is taken, or cannot be checked, is
        // passed over. When none is left, the foreign file stays and the result is false.
        if (std::filesystem::exists(backup, ec) || ec) continue;
        std::filesystem::rename(m_path, backup, ec);
        if (ec) return false;
        m_foreignFile = false;
        return true;
    }
    return false;
}

namespace ly {

TextStyleLibraryContent ReadTextStyleLibrary(std::span<const std::uint8_t> bytes,
                                             std::vector<tagETextStyle>& styles) {
    if (bytes.empty()) return TextStyleLibraryContent::kEmptyFile;
    // The size is tested first, so the comparisons never read past a short file.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kLibraryTag, 4) != 0 ||
        std::memcmp(bytes.data() + 4, kLibraryVersion, 4) != 0)
        return TextStyleLibraryContent::kNotALibrary;
    std::size_t at = 8;
    // AT never passes the end, so the unsigned subtraction cannot wrap. A file of 280 bytes gives
    // two styles, ends at 272 and is reported as a partial record.
    for (; bytes.size() - at >= kTextStyleRecordSize; at += kTextStyleRecordSize)
        styles.push_back(DecodeTextStyle(bytes.data() + at));
    return at == bytes.size() ? TextStyleLibraryContent::kStyles : TextStyleLibraryContent::kPartialRecord;
}

}  // namespace ly

bool CETextStyleLib::Load() {
    // Only the file the library is saved to can be lost by a save; a shipped copy cannot.
    const bool ownFile = m_readPath == m_path;
    std::error_code ec;
    if (!std::filesystem::exists(m_readPath, ec)) {
        m_foreignFile = false;
        return false;
    }
    const auto bytes = ly::ReadFileBytes(m_readPath.string());
    // The contents are unknown when the read fails, so a file at the save path is treated as
    // foreign.
    if (!bytes) {
        m_foreignFile = ownFile;
        return false;
    }
    const ly::TextStyleLibraryContent content = ly::ReadTextStyleLibrary(*bytes, m_styles);
    // Taken for partial files as well, so IsChanged measures from what was really read.
    m_stored = m_styles;
    switch (content) {
        case ly::TextStyleLibraryContent::kStyles:
            m_foreignFile = false;
            return true;
        case ly::TextStyleLibraryContent::kPartialRecord:
        case ly::TextStyleLibraryContent::kEmptyFile:  // an empty file holds nothing to keep
            m_foreignFile = false;
            return false;
        case ly::TextStyleLibraryContent::kNotALibrary:
            m_foreignFile = ownFile;
            return false;
    }
    return false;
}

bool CETextStyleLib::Save() {
    std::vector<std::uint8_t> bytes(8 + m_styles.size() * ly::kTextStyleRecordSize);
    std::memcpy(bytes.data(), kLibraryTag, 4);
    std::memcpy(bytes.data() + 4, kLibraryVersion, 4);
    for (std::size_t i = 0; i < m_styles.size(); ++i)
        ly::EncodeTextStyle(m_styles[i], bytes.data() + 8 + i * ly::kTextStyleRecordSize);
    // The folder comes first because the write needs it; the type check then stops the save when
    // something other than a regular file is at the path.
    if (m_makeFolder && !ly::MakeFoldersFor(m_path.string())) return false;
    if (!IsFreeOrRegularFile(m_path)) return false;
    if (!ly::AtomicWriteFile(m_path.string(), std::span<const std::uint8_t>(bytes))) return false;
    // Reached only after a successful write, so a failed save leaves the record of unsaved changes
    // as it was. A later Load reads the file just saved.
    m_foreignFile = false;
    m_readPath = m_path;
    m_stored = m_styles;
    return true;
}

// Names must match byte for byte, case included; the first of several equal names wins.
int CETextStyleLib::FindByName(std::string_view name) const {
    for (int i = 0; i < GetSize(); ++i)
        if (m_styles[static_cast<std::size_t>(i)].GetName() == name) return i;
    return -1;
}
