/*
 * Reads, writes and plays back drum patterns. Load finds the file by the entry's name and hands
 * its bytes to LoadBytes, which fills the header values and passes each stroke to AddEvent;
 * ToBytes is the mirror image used by Save. For playback, Seek picks the pattern measure and
 * rewinds the cursor, then repeated Next calls return the matching strokes until null. Each stroke
 * converts its own beat fractions to ticks for a given bar.
 */
#include "score/drum_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "platform/bytes.h"
#include "platform/datafiles.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

// Style files hold a few hundred strokes; anything far larger is not one.
constexpr std::size_t kMaxFileSize = 16u << 20;
constexpr char kTag[4] = {'L', 'Y', 'D', 'P'};

// The position in this list is the category number, so reordering would rename the categories of
// existing styles. The array size is fixed: leaving out a name would put a null pointer at the
// end.
constexpr const char* kCategoryNames[CDrumData::kCategories] = {
    "Rock",
    "Pop",
    "Rock & Roll",
    "Rhytm & Blues",
    "Blues",
    "Dance",
    "Disco",
    "Triad Jazz",
    "Contemp Jazz",
    "Latin",
    "Caribbean",
    "Country & Western",
    "World Music",
    "Ballroom Standard",
    "Ballroom Latin",
    "Classic",
    "Swing",
    "Easy Jazz",
    "Rap",
    "House",
    "Trance",
    "AfroCuban",
    "New Country",
    "Waltz",
};

std::int32_t ClampTicks(std::int64_t ticks) {
    return std::int32_t(std::clamp<std::int64_t>(ticks, INT32_MIN, INT32_MAX));
}

// Reads the style file's numbers, raising LoadError when the bytes end first.
class StyleReader {
public:
    StyleReader(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
    const std::uint8_t* Take(std::size_t n) {
        if (std::size_t(end_ - at_) < n) throw CDrumData::LoadError{};
        const std::uint8_t* p = at_;
        at_ += n;
        return p;
    }
    std::uint8_t U8() { return *Take(1); }
    std::uint16_t U16() { return ly::LoadU16LE(Take(2)); }
    std::uint32_t U32() { return ly::LoadU32LE(Take(4)); }
    std::size_t Remaining() const { return std::size_t(end_ - at_); }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

}  // namespace

std::string GetStyleCategoryName(unsigned index) {
    return index < std::size(kCategoryNames) ? kCategoryNames[index] : "Unknown";
}

// ---------------------------------------------------------------- DrumEvent

std::int32_t DrumEvent::ScaleTime(std::int32_t barLength, std::int32_t beats) const {
    // Whole ticks per beat, with the remainder dropped. A bar of 1920 ticks and 4 beats gives 480,
    // so beat 2 with fraction 500 lands at 960 + 240 = 1200. A beat count below 1 counts as 1.
    const std::int64_t t = barLength / std::max(beats, 1);
    return ClampTicks(std::int64_t(beat) * t + std::int64_t(fraction) * t / 1000);
}

std::int32_t DrumEvent::ScaledLength(std::int32_t barLength, std::int32_t beats) const {
    const std::int64_t t = barLength / std::max(beats, 1);
    // At 480 ticks per beat a duration of 250 gives 120 ticks; a duration of 1 rounds down to 0
    // and is raised to 1.
    const std::int32_t length = ClampTicks(std::int64_t(duration) * t / 1000);
    return length == 0 ? 1 : length;
}

// ---------------------------------------------------------------- the style file

bool CDrumData::IsUsableName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The explicit length 3 keeps the NUL in the searched set; without it the set would end before
    // the NUL.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string CDrumData::GetFilePath(bool forSaving, bool createFolder) const {
    if (!IsUsableName(name_)) return {};
    const std::string relative = std::string(kFolder) + "/" + name_ + std::string(kExtension);
    if (!forSaving) return ly::FindDataFile(relative);
    std::string path = ly::UserDataFilePath(relative);
    if (createFolder && !path.empty()) ly::MakeFoldersFor(path);
    return path;
}

std::vector<std::string> CDrumData::ListStyleFiles() {
    std::vector<std::string> names;
    const std::string pattern = "*" + std::string(kExtension);
    // The user's folder is scanned first and names already listed are skipped, so a name found in
    // both appears once.
    for (const std::string& root : {ly::GetUserDataFolder(), ly::GetProgramFolder()}) {
        if (root.empty()) continue;
        for (const ly::FolderEntry& entry : ly::ListFolder(ly::JoinPath(root, kFolder), pattern))
            if (!entry.isFolder && std::find(names.begin(), names.end(), entry.name) == names.end())
                names.push_back(entry.name);
    }
    return names;
}

bool CDrumData::Exists() const {
    const std::string path = GetFilePath(false);
    return !path.empty() && ly::FileExists(path) && ly::GetFileSize(path).has_value();
}

bool CDrumData::Load(bool withEvents) {
    events_.clear();
    cursor_ = 0;
    if (IsSilent()) return true;
    const std::string path = GetFilePath(false);
    if (path.empty()) return false;
    const std::optional<std::vector<std::uint8_t>> bytes = ly::ReadFileBytes(path, kMaxFileSize);
    if (!bytes) return false;
    return LoadBytes(bytes->data(), bytes->size(), withEvents);
}

bool CDrumData::LoadBytes(const std::uint8_t* data, std::size_t size, bool withEvents) {
    events_.clear();
    cursor_ = 0;
    try {
        StyleReader reader(data, data ? size : 0);
        if (std::memcmp(reader.Take(4), kTag, 4) != 0) throw LoadError{};
        if (reader.U16() > kVersion) throw LoadError{};
        category_ = reader.U8();
        beats_ = reader.U16();
        measures_ = reader.U16();
        if (!withEvents) return true;
        const std::uint32_t count = reader.U32();
        // Every stroke arrives, or none is kept.
        if (reader.Remaining() / DrumEvent::kFileSize < count) throw LoadError{};
        // The check above divides instead of multiplying, so no count can overflow it, and it
        // bounds this reservation by the bytes present: 30 bytes left allow at most 3 strokes of
        // 9.
        events_.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            DrumEvent e;
            e.measure = reader.U16();
            e.beat = reader.U8();
            e.fraction = reader.U16();
            e.key = reader.U8();
            e.duration = reader.U16();
            e.velocity = reader.U8();
            // This may raise the header's values: a header of 2 measures with a stroke in measure
            // 3, counted from 0, ends as 4 measures.
            AddEvent(e);
        }
    } catch (const LoadError&) {
        events_.clear();
        return false;
    }
    return true;
}

std::vector<std::uint8_t> CDrumData::ToBytes() const {
    // The size is exact, 15 + 9 per stroke, so two strokes take 33 bytes. The fixed offsets below
    // must match the read order in LoadBytes.
    std::vector<std::uint8_t> bytes(kHeaderSize + events_.size() * DrumEvent::kFileSize);
    std::uint8_t* at = bytes.data();
    std::memcpy(at, kTag, 4);
    ly::StoreU16LE(at + 4, kVersion);
    at[6] = category_;
    ly::StoreU16LE(at + 7, beats_);
    ly::StoreU16LE(at + 9, measures_);
    ly::StoreU32LE(at + 11, std::uint32_t(events_.size()));
    at += kHeaderSize;
    for (const DrumEvent& e : events_) {
        ly::StoreU16LE(at, e.measure);
        at[2] = e.beat;
        ly::StoreU16LE(at + 3, e.fraction);
        at[5] = e.key;
        ly::StoreU16LE(at + 6, e.duration);
        at[8] = e.velocity;
        at += DrumEvent::kFileSize;
    }
    return bytes;
}

bool CDrumData::Save(std::string* error) const {
    const std::string path = GetFilePath(true, true);
    if (path.empty()) {
        if (error) *error = "not a style name";
        return false;
    }
    const std::vector<std::uint8_t> bytes = ToBytes();
    return ly::AtomicWriteFile(path, std::span<const std::uint8_t>(bytes), error);
}

// ---------------------------------------------------------------- the entry

void CDrumData::SetNameFromFileName(std::string_view fileName) {
    // Without a '.' the whole name is kept. "Swing.1.lyd" becomes "Swing", and ".lyd" leaves an
    // empty name, which makes the entry silent.
    name_ = std::string(fileName.substr(0, fileName.find('.')));
}

void CDrumData::MakeSilent() {
    name_.clear();
    events_.clear();
    cursor_ = 0;
}

// The numbers are widened before 1 is added, so the largest 32-bit measure number does not
// overflow.
std::string CDrumData::FormatRange() const {
    char text[64];
    if (IsOpenEnded())
        std::snprintf(text, sizeof text, "%3lld - ...\t", static_cast<long long>(first_) + 1);
    else
        std::snprintf(text, sizeof text, "%3lld - %-3lld\t", static_cast<long long>(first_) + 1,
                      static_cast<long long>(last_) + 1);
    return text + name_;
}

void CDrumData::AddEvent(const DrumEvent& event) {
    events_.push_back(event);
    // The sum is capped before narrowing: measure 65535 would give 65536, which wraps to 0 in 16
    // bits. A beat is at most 255, so its sum fits.
    measures_ = std::max<std::uint16_t>(measures_, std::uint16_t(std::min(event.measure + 1, 0xFFFF)));
    beats_ = std::max<std::uint16_t>(beats_, std::uint16_t(event.beat + 1));
}

void CDrumData::SetMinMeasures(std::uint16_t n) { measures_ = std::max(measures_, n); }

// ---------------------------------------------------------------- playback

void CDrumData::Seek(std::int32_t measure) {
    // A damaged file may give no length: one measure then.
    const std::uint32_t length = measures_ ? measures_ : 1;
    // With first 4 and length 2, measure 9 gives 5 % 2 = 1. The unsigned difference wraps instead
    // of overflowing, and the result lies between 0 and length - 1, so it cannot be the -1 that
    // Next treats as any measure.
    patternMeasure_ = std::int32_t((std::uint32_t(measure) - std::uint32_t(first_)) % length);
    cursor_ = 0;
}

// Scans the whole list, so strokes need not be sorted by measure. Before the first Seek the
// pattern measure is -1 and every stroke is returned. The pointer leads into the event list and is
// invalid once that list is changed or reloaded.
const DrumEvent* CDrumData::Next() {
    while (cursor_ < events_.size()) {
        const DrumEvent& e = events_[cursor_++];
        if (patternMeasure_ == -1 || e.measure == patternMeasure_) return &e;
    }
    return nullptr;
}
