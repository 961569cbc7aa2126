#pragma once
// The score's automatic drum track: drum styles laid over ranges of measures ("Rock" from the
// first measure to the eighth, silence over the ninth and tenth, "Waltz" from the eleventh to the
// end). After every change (Normalize) the entries are sorted by their first measure, cover every
// measure from 0 to the open end without gaps or overlaps, two neighbours never carry the same
// style over adjoining ranges, no range is empty, and measures without a style are held by
// silent entries: an empty drum track is one silent entry over every measure.
//
// Score-file section (big-endian like the rest of the score): the count of named entries (2
// bytes), then per named entry its first (4), its last (4, 2147483647 for the open end) and its
// style name. Files of versions 292 to 295 hold one style name instead; older files none.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "score/drum_data.h"

class RecordReader;
class RecordWriter;

class CDrumTrackList {
public:
    static constexpr std::int32_t kOpenEnd = CDrumData::kOpenEnd;
    static constexpr std::uint16_t kFirstVersionWithSection = 292;
    static constexpr std::uint16_t kFirstVersionWithList = 296;
    // The upper limit of a Begin or End that no style bounds (a 1-based measure less one).
    static constexpr std::int32_t kNoUpperLimit = 998;

    // No entries; Reset makes the silent track.
    CDrumTrackList() = default;
    // A copy holds its own entries; its cursor and selection stand on its own entries at the
    // same places.
    CDrumTrackList(const CDrumTrackList& other);
    CDrumTrackList& operator=(const CDrumTrackList& other);
    CDrumTrackList(CDrumTrackList&&) = default;
    CDrumTrackList& operator=(CDrumTrackList&&) = default;

    // Frees every entry.
    void Clear();
    // Frees every entry: one silent entry over every measure remains.
    void Reset();

    int GetCount() const { return int(entries_.size()); }
    CDrumData& GetEntry(int index) { return *entries_[std::size_t(index)]; }
    const CDrumData& GetEntry(int index) const { return *entries_[std::size_t(index)]; }
    // Entries with a style.
    int CountStyles() const;

    // ---------------------------------------------------------------- building
    // Restores the rules above (DROPSILENT: silent entries are dropped first and made again for
    // the measures no style covers).
    void Normalize(bool dropSilent);
    // Silent entries for the measures no entry covers; then sorted.
    void FillGaps();
    // Style NAME (loaded with its strokes) over FIRST..LAST; the entry that was last ends before
    // it.
    void InsertRange(const std::string& name, std::int32_t first, std::int32_t last);
    // Style NAME (loaded with its strokes) from FIRST to the next style; the entry that held
    // FIRST ends before it.
    void Append(const std::string& name, std::int32_t first);
    // Loads the strokes of styles that have none, up to the first style with strokes; true when
    // one has them.
    bool LoadStyles();

    // ---------------------------------------------------------------- the score's section
    void Read(RecordReader& reader);
    void Write(RecordWriter& writer) const;

    // ---------------------------------------------------------------- playback
    void Rewind() { cursor_ = 0; }
    // The cursor goes to the entry that holds MEASURE (past the end when none does); true when
    // one does.
    bool SeekMeasure(std::int32_t measure);
    // The entry under the cursor, which moves on; null past the end.
    CDrumData* NextEntry();

    // ---------------------------------------------------------------- the dialog's selection
    // Entry INDEX (the last one for an index past the end) is selected; -1 selects nothing.
    void Select(int index);
    int GetSelectedIndex() const;
    CDrumData* GetSelected() const { return selected_; }
    bool IsFirstSelected() const;
    // Nothing is selected, or the last entry is.
    bool IsLastSelected() const;
    // The entry after the selected one, or null.
    CDrumData* GetSelectedNext() const;
    // The earliest first measure (0-based) the selected entry may take: one past the first
    // measure of the nearest style before it, else 0.
    std::int32_t GetBeginLowerLimit() const;
    // The latest measure the selected entry may reach (kNoUpperLimit when nothing bounds it).
    std::int32_t GetBeginUpperLimit() const;
    // The selected style and its neighbour change places; the ranges stay. False when there is no
    // such neighbour.
    bool SwapWithPrevious();
    bool SwapWithNext();
    // The selected entry falls silent (a silent open-ended entry gives its measures to the style
    // before it).
    void SilenceSelected();

    // The same styles over the same ranges.
    bool operator==(const CDrumTrackList& other) const;

private:
    // Removes entry INDEX: a selection on it is cleared, a cursor on it moves to the next entry.
    void RemoveAt(std::size_t index);
    // Stable sort by first measure; the selection and the cursor stay on their entries.
    void SortEntries();
    void Add(std::unique_ptr<CDrumData> entry);
    bool SwapSelectedWith(std::size_t other);
    std::size_t IndexOf(const CDrumData* entry) const;

    std::vector<std::unique_ptr<CDrumData>> entries_;
    std::size_t cursor_ = 0;
    CDrumData* selected_ = nullptr;
};
