/*
 * Keeps up to 256 instrument templates and moves them between memory, comma-separated text files
 * and the binary score section. Construction and reset try the user's text file and fall back on
 * the factory one. Only entries below count are live; searches run through them in order and give
 * -1 for no match, which AddFrom and MergeFrom use to join tables without duplicates. Text passes
 * through the fieldtext helpers on its way to and from files, where its length is bounded by the
 * fixed name and abbreviation fields.
 */
#include "score/voicetable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/datafiles.h"
#include "platform/fieldtext.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/stringtable.h"
#include "records/recordstream.h"
#include "score/instrument_names.h"

namespace {

constexpr unsigned kIdsPiano = 24737;
constexpr std::size_t kLineLimit = 1023;

// One line of at most kLineLimit characters without its line end; a longer line continues as
// the next one. False at the end of the file.
bool ReadLine(std::istream& in, std::string& line) {
    line.clear();
    char c;
    bool any = false;
    // The length is tested before get, so at the limit no character is taken from the stream and
    // lost.
    while (line.size() < kLineLimit && in.get(c)) {
        any = true;
        if (c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Tells a blank line, which returns true with empty text, from the end of the file.
    return any;
}

// Text from the character after the first double quote at or after POS: at most WINDOW
// characters, cut before their last backslash. POS moves past that backslash.
std::string_view QuotedField(std::string_view line, std::size_t& pos, std::size_t window) {
    std::size_t q = line.find('"', pos);
    std::size_t start = q == std::string_view::npos ? line.size() : q + 1;
    std::string_view part = line.substr(start, window);
    // Searching from the right keeps backslashes within the text: A\B\0 gives A\B.
    std::size_t b = part.rfind('\\');
    // Without a backslash the field is empty, and POS stays just after the quote, or at the line's
    // end when there was none.
    if (b == std::string_view::npos) {
        pos = start;
        return {};
    }
    pos = start + b + 1;
    return part.substr(0, b);
}

// Called after QuotedField, when POS is already past the text, so a comma inside a name is not
// taken for the separator.
void SkipPastComma(std::string_view line, std::size_t& pos) {
    std::size_t c = line.find(',', pos);
    pos = c == std::string_view::npos ? line.size() : c + 1;
}

// Past the end of the line this gives an empty view and leaves POS at the end, so short rows need
// no check.
std::string_view NextField(std::string_view line, std::size_t& pos) {
    std::size_t start = std::min(pos, line.size());
    std::size_t c = line.find(',', start);
    std::size_t end = c == std::string_view::npos ? line.size() : c;
    pos = c == std::string_view::npos ? line.size() : c + 1;
    return line.substr(start, end - start);
}

// A double quote, TEXT cut to WIDTH characters, backslash and zero, dots up to WIDTH, a quote.
// A line break in the text is written as a space: it would end the row and lose the rows after it.
std::string QuotedText(std::string_view utf8, std::size_t width) {
    std::string raw = ly::fieldtext::ToFile(utf8, width);
    std::replace(raw.begin(), raw.end(), '\n', ' ');
    // These are the two characters backslash and zero, not a NUL. For "Piano" at width 11, six
    // dots follow, so the quotes always enclose width + 2 characters.
    std::string out = "\"" + raw + "\\0";
    // Relies on the cut to width above: a longer raw would make the unsigned difference wrap.
    out.append(width - raw.size(), '.');
    out += '"';
    return out;
}

}  // namespace

using ly::fieldtext::FieldText;
using ly::fieldtext::SetField;
using ly::fieldtext::SetFieldFromFile;

std::string_view VoiceTemplate::GetName() const { return FieldText(name, sizeof name); }
void VoiceTemplate::SetName(std::string_view utf8) { SetField(name, sizeof name, utf8); }
std::string_view VoiceTemplate::GetAbbreviation() const {
    return FieldText(abbreviation, sizeof abbreviation);
}
void VoiceTemplate::SetAbbreviation(std::string_view utf8) {
    SetField(abbreviation, sizeof abbreviation, utf8);
}

VoiceTable::VoiceTable() {
    if (!LoadUserFile()) LoadFactoryFile();
}

VoiceTable::VoiceTable(Empty) {}

void VoiceTable::ResetToDefaults() {
    // With count at 0 every row read counts as new and passes through InitEntry, which also resets
    // index and isDrum.
    count = 0;
    if (!LoadUserFile()) LoadFactoryFile();
}

bool VoiceTable::LoadUserFile() { return ReadTextFile(ly::FindDataFile(kUserFileName)); }

bool VoiceTable::LoadFactoryFile() { return ReadTextFile(ly::FindDataFile(kFactoryFileName)); }

bool VoiceTable::SaveUserFile() const {
    const std::string path = ly::UserDataFilePath(kUserFileName);
    // The folder must exist before the file can be written; if it cannot be made, nothing is
    // written.
    return ly::MakeFoldersFor(path) && WriteTextFile(path);
}

bool VoiceTable::ReadTextFile(const std::filesystem::path& path) {
    // Binary mode leaves line ends as stored on every platform, and ReadLine removes the carriage
    // return itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    return ReadText(in);
}

// Reads a header of three numbers, then one row per template. Rows go straight into entries, so
// after a false return the rows before the failing one have already been stored; Read, by
// contrast, gathers its entries first.
bool VoiceTable::ReadText(std::istream& in) {
    std::string line;
    if (!ReadLine(in, line)) return false;

    std::size_t c1 = line.find(',');
    std::size_t c2 = c1 == std::string::npos ? std::string::npos : line.find(',', c1 + 1);
    int n = c1 == std::string::npos ? 0 : ly::AtoI(std::string_view(line).substr(0, c1));
    int instruments =
        c2 == std::string::npos ? 0 : ly::AtoI(std::string_view(line).substr(c1 + 1, c2 - c1 - 1));
    std::string_view rest =
        c2 == std::string::npos ? std::string_view() : std::string_view(line).substr(c2 + 1);
    // Drops the comma that ends the header: "3, 0, 7," leaves " 7," after the second comma, and
    // then " 7".
    if (!rest.empty()) rest.remove_suffix(1);
    int drums = ly::AtoI(rest);
    // A negative count would leave a negative table size behind.
    if (n <= 0) return false;

    for (int i = 0; i < n; ++i) {
        // Rows over existing entries need no room; only a row to be appended can find the table
        // full.
        if (i >= count && count >= kMaxEntries) return false;
        if (!ReadLine(in, line)) return false;
        std::string_view row(line);
        std::size_t comma = row.find(',');
        // Each row must carry its own number in sequence, so a missing or swapped row, or the rest
        // of an overlong line, ends the reading.
        if (comma == std::string_view::npos || ly::AtoI(row.substr(0, comma)) != i) return false;
        std::size_t pos = 0;
        // 27 is the 25 characters of a name plus the backslash and zero, and 13 is the same for
        // 11. The window thus ends before the closing quote and cannot reach a backslash in the
        // next field.
        std::string_view nameText = QuotedField(row, pos, 27);
        SkipPastComma(row, pos);
        std::string_view abbrText = QuotedField(row, pos, 13);
        SkipPastComma(row, pos);
        int program = ly::AtoI(NextField(row, pos));
        int transpose = ly::AtoI(NextField(row, pos));
        // The value is not kept, but the call moves pos on to the colour.
        NextField(row, pos);
        int colour = ly::AtoI(NextField(row, pos));

        // Only appended rows are initialised. The text form holds neither the stored index nor the
        // drum flag, so rows over existing entries keep theirs.
        if (i >= count) {
            ++count;
            InitEntry(i);
        }
        VoiceTemplate& e = entries[i];
        SetFieldFromFile(e.name, sizeof e.name, nameText);
        SetFieldFromFile(e.abbreviation, sizeof e.abbreviation, abbrText);
        e.program = static_cast<std::int16_t>(program);
        e.transpose = static_cast<std::int16_t>(transpose);
        e.colour = static_cast<std::uint32_t>(colour);
    }
    // A shorter file shortens the table; entries behind the new count stay in the array but are no
    // longer reached.
    if (n < count) count = static_cast<std::int16_t>(n);
    instrumentList = static_cast<std::int16_t>(instruments);
    drumList = static_cast<std::int16_t>(drums);
    return true;
}

bool VoiceTable::WriteTextFile(const std::filesystem::path& path) const {
    // count is a public field, so it is brought into 0..256 before it bounds the loop over
    // entries.
    int n = count < 0 ? 0 : count > kMaxEntries ? kMaxEntries : count;
    char buf[256];
    std::snprintf(buf, sizeof buf, "%d, %d, %d,\n", n, instrumentList, drumList);
    std::string text = buf;
    for (int i = 0; i < n; ++i) {
        const VoiceTemplate& e = entries[i];
        std::string qn = QuotedText(e.GetName(), 25);
        std::string qa = QuotedText(e.GetAbbreviation(), 11);
        // The quoted texts are always 29 and 15 characters long, so a row stays well within buf.
        // The columns after the colour are constants that ReadText does not look at. A colour with
        // its top bit set prints as a negative number, and ReadText casts it back.
        std::snprintf(buf, sizeof buf, "        %3d, %s, %s, %3d, %3d, 0, %3d, \"\\000\", \"\\000\", 0,\n", i,
                      qn.c_str(), qa.c_str(), e.program, e.transpose, static_cast<std::int32_t>(e.colour));
        text += buf;
    }
    return ly::AtomicWriteFile(path.string(), std::string_view(text));
}

bool VoiceTable::Read(RecordReader& reader) {
    std::int16_t n = reader.ReadS16();
    std::int16_t instruments = reader.ReadS16();
    if (reader.HasError()) return false;
    // Files before version 276 have four more bytes in each entry, between program and transpose.
    const bool oldLayout = reader.GetHeaderVersion() < 276;
    // The smallest stored entry: the fixed fields and two empty text blocks.
    const std::int64_t minEntry = 2 + 2 + 2 + 2 + (oldLayout ? 4 : 0) + 2 + 4;
    // Checks the count against the bytes left before reading any entry: three entries in the newer
    // layout need at least 3 * 14 = 42 bytes. The 64-bit product cannot overflow.
    if (n < 0 || n > kMaxEntries || std::int64_t(n) * minEntry > reader.Remaining()) {
        reader.SetError();
        return false;
    }
    // Entries are gathered here and copied over only once all are read, so an error midway leaves
    // the table as it was.
    VoiceTemplate read[kMaxEntries];
    for (int i = 0; i < n; ++i) {
        VoiceTemplate& e = read[i];
        std::uint16_t word = reader.ReadU16();
        // The low 15 bits are the index and the top bit marks a drum: 0x8003 is index 3 with
        // isDrum 1.
        e.index = word & 0x7FFF;
        e.isDrum = (word & 0x8000) ? 1 : 0;
        char text[26] = {};
        reader.ReadString(text, 26);
        SetFieldFromFile(e.name, sizeof e.name, std::string_view(text, sizeof text));
        // The buffer is shared with the name, whose remains must not follow a shorter
        // abbreviation.
        std::memset(text, 0, sizeof text);
        reader.ReadString(text, 12);
        SetFieldFromFile(e.abbreviation, sizeof e.abbreviation, std::string_view(text, 12));
        e.program = reader.ReadS16();
        // Steps over the old layout's extra value, which is dropped.
        if (oldLayout) reader.ReadU32();
        e.transpose = reader.ReadS16();
        e.colour = reader.ReadU32();
        if (reader.HasError()) return false;
    }
    count = n;
    instrumentList = instruments;
    std::copy(read, read + n, entries);
    return true;
}

// Writes the layout that Read expects from version 276 on, without the extra four bytes.
void VoiceTable::Write(RecordWriter& writer) const {
    int n = count < 0 ? 0 : count > kMaxEntries ? kMaxEntries : count;
    writer.WriteBE(static_cast<std::uint16_t>(n), 2);
    writer.WriteBE(static_cast<std::uint16_t>(instrumentList), 2);
    for (int i = 0; i < n; ++i) {
        const VoiceTemplate& e = entries[i];
        writer.WriteBE(static_cast<std::uint16_t>((e.index & 0x7FFF) | (e.isDrum ? 0x8000 : 0)), 2);
        // The zero fill pads the text, and the cut to 25 keeps the last of the 26 bytes as the
        // terminator; the abbreviation works likewise with 11 of 12.
        char name[26] = {};
        std::string raw = ly::fieldtext::ToFile(e.GetName(), 25);
        std::memcpy(name, raw.data(), raw.size());
        writer.WriteBytes(name, sizeof name);
        char abbreviation[12] = {};
        raw = ly::fieldtext::ToFile(e.GetAbbreviation(), 11);
        std::memcpy(abbreviation, raw.data(), raw.size());
        writer.WriteBytes(abbreviation, sizeof abbreviation);
        writer.WriteBE(static_cast<std::uint16_t>(e.program), 2);
        writer.WriteBE(static_cast<std::uint16_t>(e.transpose), 2);
        writer.WriteBE(e.colour, 4);
    }
}

// Gives the new entry's index, or -1 when the table is full. A negative count is treated as an
// empty table.
int VoiceTable::AddNew() {
    if (count >= kMaxEntries) return -1;
    if (count < 0) count = 0;
    int i = count;
    InitEntry(i);
    ++count;
    return i;
}

// Accepts any place in the array, not only those below count, because AddNew prepares the entry
// before it raises count.
void VoiceTable::InitEntry(int i) {
    if (i < 0 || i >= kMaxEntries) throw std::invalid_argument("voice template index");
    VoiceTemplate& e = entries[i];
    e = VoiceTemplate{};
    e.index = static_cast<std::uint16_t>(i);
    // If the string cannot be loaded, both texts are empty. Otherwise the same string serves as
    // name and abbreviation, each cut to its field.
    std::string piano = ly::LoadStringById(kIdsPiano).value_or("");
    e.SetAbbreviation(piano);
    e.SetName(piano);
}

// Compares everything but index, which only tells the place in a table and would keep equal
// templates from matching across tables.
int VoiceTable::FindEqual(const VoiceTable& other, int j) const {
    if (!other.InRange(j)) throw std::invalid_argument("voice template index");
    const VoiceTemplate& o = other.entries[j];
    // The second bound keeps the loop inside the array even if count has been set too high from
    // outside.
    for (int i = 0; i < count && i < kMaxEntries; ++i) {
        const VoiceTemplate& e = entries[i];
        if (e.GetName() == o.GetName() && e.GetAbbreviation() == o.GetAbbreviation() &&
            e.program == o.program && e.transpose == o.transpose && e.colour == o.colour &&
            e.isDrum == o.isDrum)
            return i;
    }
    return -1;
}

// Returns the place of an equal template if there is one, so a full table still accepts templates
// it already has. FindEqual throws on a bad j before entries[j] is read here.
int VoiceTable::AddFrom(const VoiceTable& other, int j) {
    int found = FindEqual(other, j);
    if (found >= 0) return found;
    if (count >= kMaxEntries) return -1;
    if (count < 0) count = 0;
    int i = count;
    entries[i] = other.entries[j];
    // The copy brings its index from the other table, so it is replaced by its place in this one.
    entries[i].index = static_cast<std::uint16_t>(i);
    ++count;
    return i;
}

// Equal templates share one target: merging templates A, B, A into an empty table gives the map
// {0, 1, 0}. A full table gives -1 only for templates it lacks, and the loop goes on.
void VoiceTable::MergeFrom(const VoiceTable& other, std::vector<int>& map) {
    int n = other.count < 0 ? 0 : other.count;
    map.assign(static_cast<std::size_t>(n), -1);
    for (int j = 0; j < n; ++j) map[static_cast<std::size_t>(j)] = AddFrom(other, j);
}

// The first match wins, here and in the two searches below, so later entries with the same values
// are not found.
int VoiceTable::FindByName(std::string_view name) const {
    for (int i = 0; i < count && i < kMaxEntries; ++i)
        if (entries[i].GetName() == name) return i;
    return -1;
}

int VoiceTable::FindByKey(int program) const {
    for (int i = 0; i < count && i < kMaxEntries; ++i)
        if (entries[i].program == program) return i;
    return -1;
}

int VoiceTable::FindByKeyAndName(int program, std::string_view name) const {
    for (int i = 0; i < count && i < kMaxEntries; ++i)
        if (entries[i].program == program && entries[i].GetName() == name) return i;
    return -1;
}

std::string VoiceTable::GetName(int n) const {
    return InRange(n) ? std::string(entries[n].GetName()) : std::string();
}

std::string VoiceTable::GetAbbreviation(int n) const {
    return InRange(n) ? std::string(entries[n].GetAbbreviation()) : std::string();
}

std::string VoiceTable::GetProgramName(int n) const {
    if (!InRange(n)) return {};
    // The cast turns a negative program into a large number, -1 into 65535, before the lookup in
    // this table's instrument list.
    return FormatInstrumentName(static_cast<std::uint16_t>(entries[n].program), instrumentList);
}

// Stricter than FindEqual: the order, the index fields and both list numbers must agree too.
// Entries behind count are ignored, and names are compared as text, not as raw arrays.
bool VoiceTable::operator==(const VoiceTable& other) const {
    if (count != other.count || instrumentList != other.instrumentList || drumList != other.drumList)
        return false;
    for (int i = 0; i < count && i < kMaxEntries; ++i) {
        const VoiceTemplate& a = entries[i];
        const VoiceTemplate& b = other.entries[i];
        if (a.index != b.index || a.GetName() != b.GetName() || a.GetAbbreviation() != b.GetAbbreviation() ||
            a.program != b.program || a.transpose != b.transpose || a.colour != b.colour ||
            a.isDrum != b.isDrum)
            return false;
    }
    return true;
}
