/*
 * Turns a whitespace-separated text of staff templates into a table, and a chosen template into
 * the description of a new part. The text is parsed strictly in sequence, so one bad item ends the
 * reading, though templates completed before it are kept. A template then fills a StaffSetup,
 * narrowing its numbers, and MakeNewPartDescription combines that setup with the user's score
 * settings, raising values too small to build from.
 */
#include "score/score_setup.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/datafiles.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/stringtable.h"

namespace {

constexpr std::size_t kMaxFileBytes = 16u << 20;

// Whitespace-separated items of the template file, read one by one.
class Items {
public:
    explicit Items(std::string_view text) : text_(text) {}

    // The words are views into the text given to the constructor, so that text must outlive them.
    std::optional<std::string_view> Word() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
        if (pos_ >= text_.size()) return std::nullopt;
        std::size_t start = pos_;
        while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // A decimal integer item; nullopt at the end or when the item is no number.
    std::optional<std::int32_t> Int() {
        std::optional<std::string_view> w = Word();
        if (!w) return std::nullopt;
        ly::IntParse p = ly::StrToL(*w, 10);
        if (!p.HasDigits()) return std::nullopt;
        return p.value;
    }

private:
    static bool IsBlank(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }
    std::string_view text_;
    std::size_t pos_ = 0;
};

// One staff record; false when the file ends or an item is not what it should be.
bool ReadStaff(Items& items, SystemTemplateStaff& staff) {
    // The array fixes the order in which the file lists the fields: both small values, smallThird,
    // then both settings. Reordering it would assign the numbers wrongly.
    std::int32_t* ints[] = {&staff.small[0], &staff.small[1], &staff.smallThird, &staff.setting[0],
                            &staff.setting[1]};
    for (std::int32_t* v : ints) {
        auto value = items.Int();
        if (!value) return false;
        *v = *value;
    }
    auto hex = items.Word();
    if (!hex) return false;
    staff.hexValue = ParseTemplateHexWord(*hex);
    for (std::int32_t& v : staff.values) {
        auto value = items.Int();
        if (!value) return false;
        v = *value;
    }
    return true;
}

bool ReadTemplate(Items& items, SystemTemplate& t) {
    if (!items.Word()) return false;  // read and discarded
    auto name = items.Word();
    if (!name) return false;
    // The name is a single word, as blanks separate items, and is converted because the file is
    // not in UTF-8.
    t.name = ly::Cp1252ToUtf8(*name);
    std::int32_t* ints[] = {&t.firstValue, &t.secondValue, &t.staffCount, &t.thirdValue};
    for (std::int32_t* v : ints) {
        auto value = items.Int();
        if (!value) return false;
        *v = *value;
    }
    // Every staff record of the file is read so that the next template starts in the right
    // place; a template keeps at most 32 of them.
    const std::int32_t inFile = std::max(t.staffCount, 0);
    // With 40 staves in the file, staffCount becomes 32 while inFile stays 40, so the loop still
    // consumes the last 8 records. A negative count is read as 0.
    t.staffCount = std::min(inFile, SystemTemplate::kMaxStaves);
    for (std::int32_t i = 0; i < inFile; ++i) {
        SystemTemplateStaff staff;
        if (!ReadStaff(items, staff)) return false;
        if (i < SystemTemplate::kMaxStaves) t.staves[i] = staff;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

}  // namespace

// The word must have six characters. The first two are skipped unchecked and the other four are
// read as hex, so "0x0200" gives 512. The result is at most 65535, which fits the 16-bit field of
// a setup entry. A character that is no hex digit counts as 0.
std::int32_t ParseTemplateHexWord(std::string_view word) {
    if (word.size() != 6) return 0;
    std::int32_t value = 0;
    for (char c : word.substr(2)) value = value * 16 + HexDigit(c);
    return value;
}

void SystemTemplateTable::ParseSystemTemplates(std::string_view text) {
    Items items(text);
    count = 0;
    auto announced = items.Int();
    if (!announced) return;
    const int n = std::clamp<std::int32_t>(*announced, 0, kMaxTemplates);
    for (int i = 0; i < n; ++i) {
        SystemTemplate t;
        // After a bad item the place in the text is lost, so reading stops. If 5 templates are
        // announced and the third is broken, count stays 2.
        if (!ReadTemplate(items, t)) break;
        templates[i] = std::move(t);
        count = i + 1;
    }
}

// True means only that the file was read, and count tells whether it held templates. On failure
// the table is left as it was.
bool SystemTemplateTable::ReadSystemTemplates(const std::string& path) {
    auto bytes = ly::ReadFileBytes(path, kMaxFileBytes);
    if (!bytes) return false;
    ParseSystemTemplates(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return true;
}

SystemTemplateTable LoadSystemTemplates() {
    SystemTemplateTable table;
    // The result is ignored on purpose of use: without the file the caller gets the table as
    // constructed.
    table.ReadSystemTemplates(ly::FindDataFile(SystemTemplateTable::kFileName));
    return table;
}

int BuildStaffSetupFromTemplate(StaffSetup& setup, const SystemTemplateTable& table, int index, int variant) {
    if (index < 0 || index >= SystemTemplateTable::kMaxTemplates) return 0;
    const SystemTemplate& t = table.templates[index];
    // Selects one of the template's two sets of header, small and setting values. Any variant
    // other than 1 means the first set.
    const int alt = variant == 1 ? 1 : 0;
    setup.header = static_cast<std::int16_t>(alt ? t.secondValue : t.firstValue);
    setup.staffCount = static_cast<std::int16_t>(t.staffCount);
    setup.thirdValue = static_cast<std::int16_t>(t.thirdValue);
    const int staves = std::clamp<std::int32_t>(t.staffCount, 0, SystemTemplate::kMaxStaves);
    for (int i = 0; i < StaffSetup::kMaxEntries; ++i) {
        StaffSetupEntry& e = setup.entries[i];
        // All entries are reset, also those past the template's staves, so nothing of an earlier
        // setup stays behind.
        e = StaffSetupEntry{};
        if (i >= staves) continue;
        const SystemTemplateStaff& s = t.staves[i];
        e.small = static_cast<std::uint8_t>(s.small[alt]);
        e.smallThird = static_cast<std::uint8_t>(s.smallThird);
        e.setting = static_cast<std::int16_t>(s.setting[alt]);
        e.hexValue = static_cast<std::uint16_t>(s.hexValue);
        e.values[0] = s.values[0];
        e.values[1] = s.values[1];
    }
    return 1;
}

tagScoreInfo::tagScoreInfo() {
    // The title is kept in a 16-character buffer.
    title = std::string(ly::Utf8Prefix(ly::LoadStringById(24613).value_or(std::string()), 15));
}

void tagScoreInfo::ResetStaffArrays() {
    std::fill(std::begin(staffA), std::end(staffA), 1);
    std::fill(std::begin(staffB), std::end(staffB), 0);
}

NewPartDescription MakeNewPartDescription(const tagScoreInfo& info, const StaffSetup& setup,
                                          const PageTemplateList& pageSetup) {
    NewPartDescription d;
    d.titleShown = info.showTitle != 0;
    d.creditsShown = info.showComposer != 0;
    d.partName = info.partName;
    d.lines = std::max(1, info.systemCount);
    d.barsPerLine = std::max(1, info.measuresInSystem);
    // At least one staff is made even from an empty setup.
    const int staves = std::clamp<int>(setup.staffCount, 1, StaffSetup::kMaxEntries);
    d.staves.clear();
    for (int i = 0; i < staves; ++i) {
        const StaffSetupEntry& e = setup.entries[i];
        NewPartDescription::Staff staff;
        staff.templateNumber = e.small;
        staff.groupWord = e.hexValue;
        staff.clefKind = e.values[0];
        staff.key = e.values[1];
        d.staves.push_back(staff);
    }
    // The builder spaces systems by half the difference of the two distances: in half points,
    // the difference is the system spacing beyond the staff spacing (both tenths of a point).
    d.firstDistance = info.staffSpacing / 5;
    // Dividing by 5 turns tenths of a point into half points: spacings of 600 and 900 give 120 and
    // 180. The maximum keeps the difference from going negative, so a system spacing of 500 also
    // gives 120.
    d.secondDistance = std::max(info.systemSpacing, info.staffSpacing) / 5;
    // Stereo needs exactly two staves, the first with bit 512 set in its word and the second with
    // bit 1024.
    d.stereo = staves == 2 && (setup.entries[0].hexValue & 512u) && (setup.entries[1].hexValue & 1024u);
    d.setClefs = info.insertClefs != 0;
    d.staffDistance = info.staffSpacing;
    d.noteSpace = info.lineSpacing;
    d.pageTemplates = pageSetup;
    return d;
}
