#pragma once
// The score's drum set (the percussion key of each staff step of a percussion staff) and its
// automatic drum track (drum styles laid over ranges of measures), as the score record stores
// them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/services.h"

class RecordReader;
class RecordWriter;

namespace ly {

// One event of a drum pattern: a percussion key and velocity at a time and for a length in the
// pattern's own units.
struct DrumPatternEvent {
    std::int32_t key = 0;
    std::int32_t velocity = 0;
    std::int32_t time = 0;
    std::int32_t length = 0;
};

// Walks the events of a drum pattern, one bar of it at a time.
class IDrumPatternIterator {
public:
    virtual ~IDrumPatternIterator() = default;
    // Puts the iterator on POSITION (the bar of the track), taken modulo the pattern's length.
    virtual void Seek(std::int32_t position) = 0;
    // The next event of the current bar, null at its end.
    virtual const DrumPatternEvent* Next() = 0;
};

// A drum style's pattern, as the drum-style tools load it.
class IDrumPattern {
public:
    virtual ~IDrumPattern() = default;
    // A new iterator over the pattern; null when it has no events.
    virtual std::unique_ptr<IDrumPatternIterator> NewIterator() const { return nullptr; }
    // The event's time in a bar of BARLENGTH ticks with NUMERATOR beats.
    virtual std::int32_t ScaleTime(const DrumPatternEvent& event, std::int32_t barLength,
                                   std::int32_t numerator) const {
        return event.time;
    }
    // The event's length in such a bar, at least 1.
    virtual std::int32_t ScaledLength(const DrumPatternEvent& event, std::int32_t barLength,
                                      std::int32_t numerator) const {
        return event.length < 1 ? 1 : event.length;
    }
};

// Loads drum styles by name; null when the style cannot be used.
class IDrumStyleLoader {
public:
    virtual ~IDrumStyleLoader() = default;
    virtual std::shared_ptr<const IDrumPattern> LoadStyle(const std::string& name) = 0;
};

// The application service of the loader (none: no style is usable).
struct DrumStyleLoaderService {
    using Value = IDrumStyleLoader*;
};

}  // namespace ly

struct ScoreDrumSet {
    static constexpr int kEntries = 25;
    // Step of entry 0: 8 steps below the bottom line.
    static constexpr std::int32_t kFirstStep = 0x87FF8;

    std::uint8_t keys[kEntries] = {};

    ScoreDrumSet() { SetDefaults(); }
    void SetDefaults();
    // The key of a note-head step; 0 outside the set.
    int KeyForStep(std::int32_t step) const;
    // 25 single bytes in entry order.
    void Read(RecordReader& reader);
    void Write(RecordWriter& writer) const;
    bool operator==(const ScoreDrumSet& other) const;
};

// The automatic drum track: named drum styles over ranges of measures. Only the named entries are
// kept; the measures between them are silent.
class CDrumTrackList {
public:
    static constexpr std::int32_t kOpenEnd = 2147483647;
    // File versions of its section: one style name from 292, the list from 296.
    static constexpr std::uint16_t kFirstVersionWithSection = 292;
    static constexpr std::uint16_t kFirstVersionWithList = 296;

    struct Entry {
        std::int32_t first = 0;  // first measure, from 0
        std::int32_t last = kOpenEnd;
        std::string name;
        std::shared_ptr<const ly::IDrumPattern> pattern;  // loaded by LoadStyles
        bool operator==(const Entry& other) const {
            return first == other.first && last == other.last && name == other.name;
        }
    };

    // No style: the whole track is silent.
    void Reset() {
        entries_.clear();
        cursor_ = 0;
    }
    // Frees every entry (the same as Reset).
    void Clear() { Reset(); }
    const std::vector<Entry>& GetEntries() const { return entries_; }
    void Append(std::string name, std::int32_t first, std::int32_t last = kOpenEnd);

    // Loads every entry's style; true when some style is usable.
    bool LoadStyles();
    // Puts the cursor on the entry whose range holds MEASURE, else on the first entry after it
    // (past the end when none follows); true when the entry holds the measure.
    bool SeekMeasure(std::int32_t measure);
    // The entry under the cursor, and the cursor moves on; false at the end.
    bool NextEntry(Entry& entry);

    // The section of the score record (read by version; a damaged count fails the reader).
    void Read(RecordReader& reader);
    void Write(RecordWriter& writer) const;
    bool operator==(const CDrumTrackList& other) const { return entries_ == other.entries_; }

private:
    std::vector<Entry> entries_;
    std::size_t cursor_ = 0;
};
