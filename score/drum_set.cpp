#include "score/drum_set.h"

#include <algorithm>
#include <iterator>

#include "records/recordstream.h"

void ScoreDrumSet::SetDefaults() {
    static constexpr std::uint8_t kDefaults[kEntries] = {36, 61, 60, 63, 35, 37, 38, 42, 46, 44, 45, 69, 49,
                                                         51, 53, 74, 54, 55, 56, 76, 57, 75, 59, 79, 81};
    std::copy(std::begin(kDefaults), std::end(kDefaults), keys);
}

int ScoreDrumSet::KeyForStep(std::int32_t step) const {
    if (step < kFirstStep || step > kFirstStep + kEntries - 1) return 0;
    return keys[step - kFirstStep];
}

void ScoreDrumSet::Read(RecordReader& reader) {
    for (std::uint8_t& key : keys) key = reader.ReadU8();
}

void ScoreDrumSet::Write(RecordWriter& writer) const {
    for (std::uint8_t key : keys) writer.WriteBE(key, 1);
}

bool ScoreDrumSet::operator==(const ScoreDrumSet& other) const {
    return std::equal(std::begin(keys), std::end(keys), std::begin(other.keys));
}

void CDrumTrackList::Append(std::string name, std::int32_t first, std::int32_t last) {
    entries_.push_back(Entry{first, last, std::move(name)});
}

bool CDrumTrackList::LoadStyles() {
    ly::IDrumStyleLoader* loader = ly::GetService<ly::DrumStyleLoaderService>();
    bool usable = false;
    for (Entry& entry : entries_) {
        entry.pattern = loader ? loader->LoadStyle(entry.name) : nullptr;
        usable = usable || entry.pattern;
    }
    return usable;
}

bool CDrumTrackList::SeekMeasure(std::int32_t measure) {
    cursor_ = 0;
    while (cursor_ < entries_.size() && entries_[cursor_].last < measure) ++cursor_;
    return cursor_ < entries_.size() && entries_[cursor_].first <= measure;
}

bool CDrumTrackList::NextEntry(Entry& entry) {
    if (cursor_ >= entries_.size()) return false;
    entry = entries_[cursor_++];
    return true;
}

void CDrumTrackList::Read(RecordReader& reader) {
    Reset();
    if (reader.GetHeaderVersion() < kFirstVersionWithSection) return;
    if (reader.GetHeaderVersion() < kFirstVersionWithList) {
        // One style, from the second measure on (the first stays silent).
        std::string name;
        reader.ReadStdString(name);
        if (!name.empty()) Append(std::move(name), 1);
        return;
    }
    const int count = reader.ReadU16();
    // Each entry takes at least ten bytes.
    if (count > std::max(reader.Remaining(), 0) / 10) {
        reader.SetError();
        return;
    }
    for (int i = 0; i < count && !reader.HasError(); ++i) {
        Entry entry;
        entry.first = reader.ReadS32();
        entry.last = reader.ReadS32();
        reader.ReadStdString(entry.name);
        if (!entry.name.empty()) entries_.push_back(std::move(entry));
    }
}

void CDrumTrackList::Write(RecordWriter& writer) const {
    writer.WriteBE(std::uint32_t(entries_.size()), 2);
    for (const Entry& entry : entries_) {
        writer.WriteBE(std::uint32_t(entry.first), 4);
        writer.WriteBE(std::uint32_t(entry.last), 4);
        writer.WriteStdString(entry.name);
    }
}
