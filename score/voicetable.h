#pragma once
// The score's voice table: its instrument templates, and the template text files.
#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

class RecordReader;
class RecordWriter;

// One instrument template. Texts are UTF-8 and NUL-terminated; in files they are Windows-1252.
struct VoiceTemplate {
    std::uint16_t index = 0;  // below 32768
    char name[26] = {};
    char abbreviation[12] = {};
    std::int16_t program = 0;
    std::int16_t transpose = 0;
    COLORREF colour = 0;  // red in the low byte
    std::uint8_t isDrum = 0;

    std::string_view GetName() const;
    void SetName(std::string_view utf8);  // cut to fit
    std::string_view GetAbbreviation() const;
    void SetAbbreviation(std::string_view utf8);
};
static_assert(sizeof(VoiceTemplate) == 52);

class VoiceTable {
public:
    static constexpr int kMaxEntries = 256;
    static constexpr const char* kUserFileName = "instemp.def";
    static constexpr const char* kFactoryFileName = "instemp.dat";

    // Count 0, then the user's template file, else the factory one.
    VoiceTable();
    // An empty table (count 0, General MIDI lists) that reads no file.
    struct Empty {};
    explicit VoiceTable(Empty);

    std::int16_t count = 0;
    std::int16_t instrumentList = 0;  // 0 General MIDI .. 5 Custom
    std::int16_t drumList = 7;        // 6 no drums .. 11 Custom drums
    VoiceTemplate entries[kMaxEntries];

    bool IsEmpty() const { return count <= 0; }
    // Count 0, then the template files as at construction.
    void ResetToDefaults();

    // The user's templates "instemp.def" and the factory's "instemp.dat": each read from the
    // user's data folder, or while the user has none from the copy shipped in the program folder.
    bool LoadUserFile();
    bool LoadFactoryFile();
    // Writes the table as the user's templates, into the user's data folder.
    bool SaveUserFile() const;
    bool ReadTextFile(const std::filesystem::path& path);
    // The template text form from IN.
    bool ReadText(std::istream& in);
    bool WriteTextFile(const std::filesystem::path& path) const;

    // The score-file section. A count outside 0..256 or data that ends early fails: the reader
    // is marked as failed and the table is unchanged. The drum list is not stored.
    bool Read(RecordReader& reader);
    void Write(RecordWriter& writer) const;

    int AddNew();
    void InitEntry(int i);
    int FindEqual(const VoiceTable& other, int j) const;
    int AddFrom(const VoiceTable& other, int j);
    // MAP gets one entry per template of OTHER (its index here, or -1 when this table is full).
    void MergeFrom(const VoiceTable& other, std::vector<int>& map);
    int FindByName(std::string_view name) const;
    int FindByKey(int program) const;
    int FindByKeyAndName(int program, std::string_view name) const;

    // Texts of entry N; empty outside the table.
    std::string GetName(int n) const;
    std::string GetAbbreviation(int n) const;
    // The instrument name of entry N's program in the table's name list; empty outside the table.
    std::string GetProgramName(int n) const;

    bool operator==(const VoiceTable& other) const;

private:
    bool InRange(int n) const { return n >= 0 && n < count && n < kMaxEntries; }
};
