#pragma once
// Text styles: the style record, the score's style table and the user's style library.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi.h"

class RecordReader;
class RecordWriter;

// One text style. Texts are UTF-8 and NUL-terminated; in files they are Windows-1252.
struct tagETextStyle {
    char name[64] = {};
    LOGFONT font{};      // the ANSI layout: 60 bytes
    COLORREF color = 0;  // 0x00BBGGRR
    std::uint32_t extra = 0;

    std::string_view GetName() const;
    void SetName(std::string_view utf8);  // cut to fit
    std::string_view GetFaceName() const;
    void SetFaceName(std::string_view utf8);
};
static_assert(sizeof(tagETextStyle) == 132);

namespace ly {

// Size of one style in the library file.
inline constexpr std::size_t kTextStyleRecordSize = 132;

// Equality used by lookups: colour, extra value, height, width, italic, underline, name and
// face name; weight and the other font fields do not count.
bool SameTextStyle(const tagETextStyle& a, const tagETextStyle& b);

// The 132-byte little-endian library record of a style, and back.
void EncodeTextStyle(const tagETextStyle& style, std::uint8_t* out);
tagETextStyle DecodeTextStyle(const std::uint8_t* in);

}  // namespace ly

// A score's table of text styles; indexes 0..4 are the fixed styles.
class CETextStyleMgr {
public:
    CETextStyleMgr();
    virtual ~CETextStyleMgr();
    CETextStyleMgr(const CETextStyleMgr&) = default;
    CETextStyleMgr& operator=(const CETextStyleMgr&) = default;

    int GetSize() const { return static_cast<int>(m_styles.size()); }
    bool IsEmpty() const { return m_styles.empty(); }
    void SetSize(int n);
    void RemoveAll() { m_styles.clear(); }
    void RemoveAt(int index);
    void SetAt(int index, const tagETextStyle& style);
    // Bounds-checked access; an index outside the table throws std::invalid_argument.
    tagETextStyle& ElementAt(int index);
    const tagETextStyle& GetAt(int index) const;
    tagETextStyle& operator[](int index) { return ElementAt(index); }
    const tagETextStyle& operator[](int index) const { return GetAt(index); }
    const std::vector<tagETextStyle>& Styles() const { return m_styles; }

    // Writes the fixed styles into indexes 0..4 (the table grows to five when smaller).
    void SetDefaults();
    int Add(const tagETextStyle& style);
    int Find(const tagETextStyle& style) const;
    int FindRecognitionStyle(int size, bool italic) const;
    int AddRecognitionStyle(int size, bool italic);
    int ImportStyle(const CETextStyleMgr& other, int index);
    // MAP gets one entry per style of OTHER: the index of that style in this table.
    void MergeFrom(const CETextStyleMgr& other, std::vector<int>& map);

    // The score-file section. A negative count or data that ends early fails: the reader is
    // marked as failed and the table keeps its styles.
    bool Read(RecordReader& reader);
    void Write(RecordWriter& writer) const;

    bool operator==(const CETextStyleMgr& other) const;

protected:
    struct EmptyTable {};
    explicit CETextStyleMgr(EmptyTable) {}

    std::vector<tagETextStyle> m_styles;
};

// One entry of the style map of old score files; the reader fills the first two values.
struct OldStyleMapEntry {
    std::int16_t value[3] = {};
};

namespace ly {

// What the bytes of a library file hold.
enum class TextStyleLibraryContent {
    kStyles,         // the head and whole records only
    kPartialRecord,  // the head and whole records, then the start of one more
    kNotALibrary,    // another tag or version, or too short for the head
    kEmptyFile,
};

// Appends the styles of the whole records of a library file's BYTES to STYLES.
TextStyleLibraryContent ReadTextStyleLibrary(std::span<const std::uint8_t> bytes,
                                             std::vector<tagETextStyle>& styles);

}  // namespace ly

// Reads the old style map (a 16-bit count, then two 16-bit values per entry) into TABLE.
// False, with the reader marked as failed and TABLE empty, when the data ends early.
bool ReadOldStyleMap(std::vector<OldStyleMapEntry>& table, RecordReader& reader);

// The user's style library "LyranoSt.tsl": read from the user's data folder (or, while the user
// has none, from the copy shipped in the program folder) when constructed, and written back to
// the user's data folder when destroyed.
//
// A file there that is not a library this program reads is never replaced while the library
// is unchanged. Once the library was changed, that file is kept beside it as a backup
// ("LyranoSt.tsl.bak", or ".bak2" ... when taken) and the library is saved. A save that fails
// when the library is destroyed is reported to the user.
class CETextStyleLib : public CETextStyleMgr {
public:
    CETextStyleLib();
    // A library kept in the file PATH (read and saved there).
    explicit CETextStyleLib(std::filesystem::path path);
    ~CETextStyleLib() override;
    CETextStyleLib(const CETextStyleLib&) = delete;
    CETextStyleLib& operator=(const CETextStyleLib&) = delete;

    bool Load();
    bool Save();
    // The file the library is saved to.
    std::filesystem::path GetFilePath() const { return m_path; }
    int FindByName(std::string_view name) const;

    // True when the file exists but is not a library this program can read; the destructor
    // then leaves it alone unless the library was changed. A folder or anything else that is not
    // a regular file is never moved aside or replaced: the save fails and is reported.
    bool KeepsForeignFile() const { return m_foreignFile; }
    // True when the styles differ from those read from the file (or saved last).
    bool IsChanged() const;

private:
    CETextStyleLib(std::filesystem::path savePath, std::filesystem::path readPath, bool makeFolder);

    std::filesystem::path m_path;      // saved here
    std::filesystem::path m_readPath;  // read from here
    bool MoveForeignFileAside();

    bool m_makeFolder = false;  // the save makes the folder when it is missing
    bool m_foreignFile = false;
    std::vector<tagETextStyle> m_stored;  // the styles as read or saved last
};
