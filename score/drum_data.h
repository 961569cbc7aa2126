#pragma once
// A drum style (a short recorded rhythm of one or more measures) and an entry of the automatic
// drum track: the style laid over a range of the score's measures.
//
// Style file "Style/<name>.lyd" among the data files (the user's own, else the one shipped with
// the program), numbers little-endian, packed: "LYDP", version (2 bytes, 1), category (1),
// beats (2), measures (2), event count (4), then per event measure (2), beat (1), fraction (2),
// key (1), duration (2), velocity (1).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One drum stroke of a style. Fraction and duration are in thousandths of a beat.
struct DrumEvent {
    static constexpr std::size_t kFileSize = 9;

    std::uint16_t measure = 0;
    std::uint8_t beat = 0;
    std::uint16_t fraction = 0;
    std::uint8_t key = 0;
    std::uint16_t duration = 0;
    std::uint8_t velocity = 0;

    // Ticks from the start of a bar of BARLENGTH ticks and BEATS beats.
    std::int32_t ScaleTime(std::int32_t barLength, std::int32_t beats) const;
    // The length in ticks in such a bar, at least 1.
    std::int32_t ScaledLength(std::int32_t barLength, std::int32_t beats) const;
    bool operator==(const DrumEvent& other) const = default;
};

class CDrumData {
public:
    static constexpr std::int32_t kOpenEnd = 2147483647;
    static constexpr std::uint16_t kVersion = 1;
    static constexpr std::size_t kHeaderSize = 15;
    static constexpr int kCategories = 24;
    static constexpr std::string_view kFolder = "Style";
    static constexpr std::string_view kExtension = ".lyd";
    // Raised by the style reader; Load never lets it out.
    struct LoadError {};

    // A silent entry over every measure.
    CDrumData() = default;
    explicit CDrumData(std::string name) : name_(std::move(name)) {}

    // ---------------------------------------------------------------- the style file
    // Reads the style of the entry's name (its events too with WITHEVENTS); the events are
    // cleared first. True at once for a silent entry. False when the file cannot be read or is
    // refused (wrong tag, newer version, cut short): the header values read so far stay, the
    // entry has no events.
    bool Load(bool withEvents);
    // The same from the file's bytes.
    bool LoadBytes(const std::uint8_t* data, std::size_t size, bool withEvents);
    // Writes the style file (the user's own; its folder is made when missing). False when it
    // cannot be written (nothing is left behind); the reason goes to *ERROR.
    bool Save(std::string* error = nullptr) const;
    std::vector<std::uint8_t> ToBytes() const;
    // A style file of the name can be read.
    bool Exists() const;
    // The file the style is read from; with FORSAVING the user's own file, its folder made when
    // CREATEFOLDER. Empty for a name that names no file.
    std::string GetFilePath(bool forSaving, bool createFolder = false) const;
    // A style name is one path component: not empty, no '/', '\\' or NUL, not "." or "..".
    static bool IsUsableName(std::string_view name);
    // The names of the style files ("<name>.lyd"): the user's own, then those shipped with the
    // program that the user has none of.
    static std::vector<std::string> ListStyleFiles();

    // ---------------------------------------------------------------- the entry
    const std::string& GetName() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // The name becomes FILENAME up to its first '.'.
    void SetNameFromFileName(std::string_view fileName);
    bool IsSilent() const { return name_.empty(); }
    // Empties name and events.
    void MakeSilent();
    std::uint8_t GetCategory() const { return category_; }
    void SetCategory(std::uint8_t category) { category_ = category; }
    std::uint16_t GetMeasures() const { return measures_; }
    std::uint16_t GetBeats() const { return beats_; }
    void SetBeats(std::uint16_t beats) { beats_ = beats; }
    std::int32_t GetFirst() const { return first_; }
    std::int32_t GetLast() const { return last_; }
    void SetFirst(std::int32_t first) { first_ = first; }
    void SetLast(std::int32_t last) { last_ = last; }
    void SetRange(std::int32_t first, std::int32_t last) {
        first_ = first;
        last_ = last;
    }
    bool IsOpenEnded() const { return last_ == kOpenEnd; }
    // "first - last<TAB>name", 1-based; "first - ...<TAB>name" when open-ended.
    std::string FormatRange() const;

    // ---------------------------------------------------------------- events
    const std::vector<DrumEvent>& GetEvents() const { return events_; }
    bool HasEvents() const { return !events_.empty(); }
    // Appends EVENT; the pattern grows to hold its measure and beat.
    void AddEvent(const DrumEvent& event);
    // The pattern lasts at least N measures.
    void SetMinMeasures(std::uint16_t n);

    // ---------------------------------------------------------------- playback
    // The events of score measure MEASURE come next: the pattern measure (MEASURE - first)
    // modulo the pattern length.
    void Seek(std::int32_t measure);
    // The next event of that pattern measure, or null.
    const DrumEvent* Next();

    bool operator==(const CDrumData& other) const {
        return first_ == other.first_ && last_ == other.last_ && name_ == other.name_;
    }

private:
    std::size_t cursor_ = 0;
    std::int32_t patternMeasure_ = -1;
    std::vector<DrumEvent> events_;
    std::string name_;
    std::uint8_t category_ = 0;
    std::uint16_t measures_ = 1;
    std::uint16_t beats_ = 1;
    std::int32_t first_ = 0;
    std::int32_t last_ = kOpenEnd;
};

// The name of style category INDEX ("Rock" ... "Waltz"); "Unknown" past the last.
std::string GetStyleCategoryName(unsigned index);
