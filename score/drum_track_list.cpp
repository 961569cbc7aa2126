/*
 * Keeps the drum styles of a score as entries over measure ranges and repairs the list after
 * edits. Building, swapping and silencing first change ranges loosely, then call Normalize, which
 * trims overlaps, joins equal neighbours, drops empty ranges and lets FillGaps lay silences over
 * what is left open. Both compare neighbours only, so the entries must be sorted before them. The
 * cursor is an index and the selection a bare pointer into the owned entries, so removing single
 * entries and reordering go through RemoveAt and SortEntries, which keep both valid.
 */
#include "score/drum_track_list.h"

#include <algorithm>

#include "records/recordstream.h"

namespace {

// Ranges from outside start at measure 0 at the earliest.
std::int32_t FirstFromFile(std::int32_t first) { return std::max(first, 0); }
// With -1 as the floor, a range wholly before measure 0 becomes 0 to -1, an empty range that
// Normalize removes.
std::int32_t LastFromFile(std::int32_t last) { return std::max(last, -1); }

}  // namespace

CDrumTrackList::CDrumTrackList(const CDrumTrackList& other) { *this = other; }

CDrumTrackList& CDrumTrackList::operator=(const CDrumTrackList& other) {
    if (this == &other) return *this;
    // The selection points into the other list's entries, so it travels as an index and is turned
    // back into a pointer to this list's copy; no selection gives an index equal to the size,
    // hence null below.
    const std::size_t selected = other.IndexOf(other.selected_);
    entries_.clear();
    entries_.reserve(other.entries_.size());
    for (const auto& entry : other.entries_) entries_.push_back(std::make_unique<CDrumData>(*entry));
    cursor_ = other.cursor_;
    selected_ = selected < entries_.size() ? entries_[selected].get() : nullptr;
    return *this;
}

std::size_t CDrumTrackList::IndexOf(const CDrumData* entry) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].get() == entry) return i;
    return entries_.size();
}

void CDrumTrackList::Clear() {
    entries_.clear();
    cursor_ = 0;
    selected_ = nullptr;
}

void CDrumTrackList::Reset() {
    Clear();
    Normalize(true);
}

int CDrumTrackList::CountStyles() const {
    return int(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->IsSilent(); }));
}

void CDrumTrackList::RemoveAt(std::size_t index) {
    if (index >= entries_.size()) return;
    // The comparison comes before the erase, which frees the entry and would leave selected_
    // dangling.
    if (entries_[index].get() == selected_) selected_ = nullptr;
    if (cursor_ > index) --cursor_;
    entries_.erase(entries_.begin() + std::ptrdiff_t(index));
}

void CDrumTrackList::SortEntries() {
    // Sorting moves the owning pointers but not the entries, so selected_ stays good by itself;
    // the cursor, an index, is found again through its entry.
    const CDrumData* atCursor = cursor_ < entries_.size() ? entries_[cursor_].get() : nullptr;
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return a->GetFirst() < b->GetFirst(); });
    if (atCursor) cursor_ = IndexOf(atCursor);
}

void CDrumTrackList::Add(std::unique_ptr<CDrumData> entry) { entries_.push_back(std::move(entry)); }

// ---------------------------------------------------------------- building

void CDrumTrackList::Normalize(bool dropSilent) {
    for (;;) {
        if (dropSilent)
            for (std::size_t i = entries_.size(); i-- > 0;)
                if (entries_[i]->IsSilent()) RemoveAt(i);
        bool changed = false;
        for (std::size_t i = 0; i + 1 < entries_.size(); ++i) {
            CDrumData& a = *entries_[i];
            CDrumData& b = *entries_[i + 1];
            // The later entry wins an overlap: 0 to the open end followed by 8 to 11 is cut to 0
            // to 7. Two entries with the same first measure leave the earlier one empty, to be
            // removed below.
            if (a.GetLast() >= b.GetFirst()) {
                a.SetLast(std::int32_t(std::int64_t(b.GetFirst()) - 1));
                changed = true;
            }
            // The sum is taken in 64 bits because the open end plus one overflows 32. For equal
            // names over 0 to 7 and 8 to 11 the second becomes 0 to 11 and the first 0 to -1,
            // which the removal below takes out.
            if (a.GetName() == b.GetName() && std::int64_t(a.GetLast()) + 1 == b.GetFirst()) {
                b.SetFirst(a.GetFirst());
                a.SetLast(std::int32_t(std::int64_t(a.GetFirst()) - 1));
                changed = true;
            }
        }
        for (std::size_t i = entries_.size(); i-- > 0;)
            if (entries_[i]->GetFirst() > entries_[i]->GetLast()) RemoveAt(i);
        if (!changed) break;
        // After a change silent entries are dropped even if the caller asked to keep them;
        // FillGaps makes fresh ones, so a pointer to an old silence does not survive.
        dropSilent = true;
    }
    FillGaps();
}

void CDrumTrackList::FillGaps() {
    std::vector<std::unique_ptr<CDrumData>> gaps;
    auto gap = [&gaps](std::int64_t first, std::int64_t last) {
        auto silent = std::make_unique<CDrumData>();
        silent->SetRange(std::int32_t(first), std::int32_t(last));
        gaps.push_back(std::move(silent));
    };
    if (entries_.empty()) {
        gap(0, kOpenEnd);
    } else {
        if (entries_.front()->GetFirst() > 0) gap(0, std::int64_t(entries_.front()->GetFirst()) - 1);
        for (std::size_t i = 0; i + 1 < entries_.size(); ++i) {
            const std::int64_t after = std::int64_t(entries_[i]->GetLast()) + 1;
            if (entries_[i + 1]->GetFirst() > after)
                gap(after, std::int64_t(entries_[i + 1]->GetFirst()) - 1);
        }
        if (!entries_.back()->IsOpenEnded()) gap(std::int64_t(entries_.back()->GetLast()) + 1, kOpenEnd);
    }
    for (auto& g : gaps) Add(std::move(g));
    SortEntries();
    // A gap next to a silence kept from before joins it: one silence, not two in a row.
    for (std::size_t i = entries_.size(); i-- > 1;) {
        CDrumData& before = *entries_[i - 1];
        const CDrumData& after = *entries_[i];
        if (before.IsSilent() && after.IsSilent() && std::int64_t(before.GetLast()) + 1 == after.GetFirst()) {
            before.SetLast(after.GetLast());
            RemoveAt(i);
        }
    }
}

void CDrumTrackList::InsertRange(const std::string& name, std::int32_t first, std::int32_t last) {
    auto entry = std::make_unique<CDrumData>(name);
    entry->Load(true);
    entry->SetRange(first, last);
    if (!entries_.empty()) entries_.back()->SetLast(std::int32_t(std::int64_t(first) - 1));
    Add(std::move(entry));
    SortEntries();
    Normalize(!name.empty());
}

void CDrumTrackList::Append(const std::string& name, std::int32_t first) {
    auto entry = std::make_unique<CDrumData>(name);
    entry->Load(true);
    entry->SetRange(first, kOpenEnd);
    // No range is cut here: the stable sort puts the new entry behind an older one with the same
    // first measure, and Normalize trims whichever entry reaches into the next.
    Add(std::move(entry));
    SortEntries();
    Normalize(!name.empty());
}

bool CDrumTrackList::LoadStyles() {
    for (const auto& entry : entries_) {
        if (!entry->IsSilent() && !entry->HasEvents()) entry->Load(true);
        if (entry->HasEvents()) return true;
    }
    return false;
}

// ---------------------------------------------------------------- the score's section

void CDrumTrackList::Read(RecordReader& reader) {
    // Reset comes first, so the early returns below leave the silent track.
    Reset();
    const std::uint16_t version = reader.GetHeaderVersion();
    if (version < kFirstVersionWithSection) return;
    if (version < kFirstVersionWithList) {
        std::string name;
        reader.ReadStdString(name);
        if (!name.empty()) Append(name, entries_.empty() ? 0 : entries_.back()->GetFirst() + 1);
        return;
    }
    // With 45 bytes left at most 4 entries are accepted; a count of 5 sets the error before any
    // entry is made.
    const int count = reader.ReadU16();
    // Each entry takes at least ten bytes.
    if (count > std::max(reader.Remaining(), 0) / 10) {
        reader.SetError();
        return;
    }
    for (int i = 0; i < count && !reader.HasError(); ++i) {
        const std::int32_t first = FirstFromFile(reader.ReadS32());
        const std::int32_t last = LastFromFile(reader.ReadS32());
        std::string name;
        reader.ReadStdString(name);
        if (!reader.HasError()) InsertRange(name, first, last);
    }
}

void CDrumTrackList::Write(RecordWriter& writer) const {
    // The count has 16 bits: no more named entries than it can count.
    constexpr int kMaxNamed = 0xFFFF;
    const int named = std::min(CountStyles(), kMaxNamed);
    writer.WriteBE(std::uint32_t(named), 2);
    int written = 0;
    for (const auto& entry : entries_) {
        // Silences are left out because Read gets them back through Normalize; stopping at named
        // keeps the entries equal to the count already written.
        if (entry->IsSilent() || written == named) continue;
        writer.WriteBE(std::uint32_t(entry->GetFirst()), 4);
        writer.WriteBE(std::uint32_t(entry->GetLast()), 4);
        writer.WriteStdString(entry->GetName());
        ++written;
    }
}

// ---------------------------------------------------------------- playback

bool CDrumTrackList::SeekMeasure(std::int32_t measure) {
    // As an unsigned number a negative measure lies above every possible last measure: -1 becomes
    // 4294967295, matches nothing and leaves the cursor past the end.
    const auto m = std::uint32_t(measure);
    for (cursor_ = 0; cursor_ < entries_.size(); ++cursor_) {
        const CDrumData& e = *entries_[cursor_];
        if (std::uint32_t(e.GetFirst()) <= m && m <= std::uint32_t(e.GetLast())) return true;
    }
    return false;
}

CDrumData* CDrumTrackList::NextEntry() {
    if (cursor_ >= entries_.size()) return nullptr;
    return entries_[cursor_++].get();
}

// ---------------------------------------------------------------- the dialog's selection

void CDrumTrackList::Select(int index) {
    if (index < 0 || entries_.empty()) {
        selected_ = nullptr;
        return;
    }
    selected_ = entries_[std::min(std::size_t(index), entries_.size() - 1)].get();
}

int CDrumTrackList::GetSelectedIndex() const {
    const std::size_t at = IndexOf(selected_);
    return selected_ && at < entries_.size() ? int(at) : -1;
}

bool CDrumTrackList::IsFirstSelected() const { return selected_ && GetSelectedIndex() == 0; }

bool CDrumTrackList::IsLastSelected() const {
    return !selected_ || GetSelectedIndex() == int(entries_.size()) - 1;
}

CDrumData* CDrumTrackList::GetSelectedNext() const {
    const int at = GetSelectedIndex();
    return at >= 0 && std::size_t(at) + 1 < entries_.size() ? entries_[std::size_t(at) + 1].get() : nullptr;
}

std::int32_t CDrumTrackList::GetBeginLowerLimit() const {
    const int at = GetSelectedIndex();
    // The nearest style before the selected entry, the first entry included.
    for (int i = at - 1; i >= 0; --i)
        if (!entries_[std::size_t(i)]->IsSilent())
            return std::int32_t(std::int64_t(entries_[std::size_t(i)]->GetFirst()) + 1);
    return 0;
}

std::int32_t CDrumTrackList::GetBeginUpperLimit() const {
    const int at = GetSelectedIndex();
    if (at < 0) return kNoUpperLimit;
    if (selected_->IsOpenEnded()) return kNoUpperLimit;
    for (std::size_t i = std::size_t(at) + 1; i < entries_.size(); ++i) {
        const CDrumData& e = *entries_[i];
        if (e.IsOpenEnded()) return kNoUpperLimit;
        // The style behind keeps at least its last measure: if it covers 10 to 19, the limit is
        // 18.
        if (!e.IsSilent()) return std::int32_t(std::int64_t(e.GetLast()) - 1);
    }
    return selected_->GetLast();
}

bool CDrumTrackList::SwapSelectedWith(std::size_t other) {
    CDrumData& a = *selected_;
    CDrumData& b = *entries_[other];
    // The ranges change owners and the sort then moves the entries, so the selection follows its
    // style to the new place. Both callers have checked the selection and the neighbour's index.
    const std::int32_t first = a.GetFirst(), last = a.GetLast();
    a.SetRange(b.GetFirst(), b.GetLast());
    b.SetRange(first, last);
    SortEntries();
    Normalize(false);
    return true;
}

bool CDrumTrackList::SwapWithPrevious() {
    const int at = GetSelectedIndex();
    if (at <= 0) return false;
    return SwapSelectedWith(std::size_t(at) - 1);
}

bool CDrumTrackList::SwapWithNext() {
    const int at = GetSelectedIndex();
    if (at < 0 || std::size_t(at) + 1 >= entries_.size()) return false;
    return SwapSelectedWith(std::size_t(at) + 1);
}

void CDrumTrackList::SilenceSelected() {
    const int at = GetSelectedIndex();
    if (at < 0) return;
    // The entry before must reach the open end first, or FillGaps would put the same silence back.
    if (selected_->IsSilent() && selected_->IsOpenEnded() && at > 0)
        entries_[std::size_t(at) - 1]->SetLast(kOpenEnd);
    // Normalize frees the entry just silenced and FillGaps lays a new one over its measures, so
    // nothing is selected afterwards.
    selected_->MakeSilent();
    Normalize(true);
}

bool CDrumTrackList::operator==(const CDrumTrackList& other) const {
    return std::equal(entries_.begin(), entries_.end(), other.entries_.begin(), other.entries_.end(),
                      [](const auto& a, const auto& b) { return *a == *b; });
}
