/*
 * Builds a small in-memory score that layout code can run on without a document. A part creates
 * its staves and then its bars; a bar creates one measure per staff, keeps ownership of it and
 * registers it with that staff under the bar index, so a measure can be reached from both sides.
 * Neighbouring bars are linked in both directions. Layout reads its input through the getters and
 * leaves widths and insets in public fields, where tests preset values and check results. Pointers
 * to staves, barlines and neighbours are plain, so the part has to outlive what uses them.
 */
#pragma once
// Stand-ins for the bars, staves, part and symbols that the page model and the hit rectangles
// work on.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drawing/hit_rects.h"
#include "drawing/score_page.h"
#include "score/layout_seams.h"
#include "score/measure.h"
#include "score/symbol_seams.h"

namespace pfakes {

class Staff : public ly::ILayoutStaff, public ly::IMeasureStaff {
public:
    // An ossia kind of 0 marks a normal staff; any other value makes Part::GetNormalStaffIndex
    // skip it.
    explicit Staff(int number, int ossia = 0) : number_(number), ossia_(ossia) {}
    int GetStaffNumber() const override { return number_; }
    int GetLineCount() const override { return 5; }
    int GetOssiaKind() const override { return ossia_; }
    std::uint32_t GetBracketing() const override { return bracketing; }
    bool IsStaffHidden() const override { return hidden; }
    // Hiding a staff does not renumber the ones below it: with staff 1 hidden, staff 2 still
    // answers 2.
    int GetShownIndex() const override { return hidden ? -1 : number_; }
    // IMeasureStaff
    int GetStaffIndex() const override { return number_; }
    // Keeps a plain pointer, and a second call for the same bar index replaces the first. The bar
    // owns the measure.
    void SetMeasureAt(int barIndex, CMeasure* m) override { measures[barIndex] = m; }
    // Looks up with find, because operator[] would insert a null entry and cannot be used in a
    // const method.
    CMeasure* GetMeasureAt(int barIndex) const override {
        auto it = measures.find(barIndex);
        return it == measures.end() ? nullptr : it->second;
    }
    // Leaves the map as it is, so an entry stays until SetMeasureAt replaces it.
    void RemoveMeasure(CMeasure*) override {}
    int CountOssiaAbove() const override { return 0; }
    int CountOssiaBelow() const override { return 0; }
    CMidiSyncObject* GetMidiTrack() const override { return nullptr; }
    void RelinkClefs() override {}

    int number_;
    int ossia_;
    bool hidden = false;
    std::uint32_t bracketing = 7;
    std::map<int, CMeasure*> measures;
};

class Barline : public CChunk, public ly::IBarlineChunk {
public:
    // The chunk id is 900 for any barline made here; tests vary the kind and the layout mark
    // instead.
    explicit Barline(int kind = 1, int mark = 0) : CChunk(tags::kBarline, 900), kind_(kind), mark_(mark) {}
    int GetToolId() const override { return 0; }
    int GetKind() const override { return kind_; }
    int GetLayoutMark() const override { return mark_; }
    bool IsInvisible() const override { return invisible; }
    bool AcceptsTool(std::uint32_t, std::uint32_t, int) const override { return true; }
    // Takes a pool record, points it back at this barline and hands the caller the record's index
    // rather than its address.
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override {
        const std::int32_t i = pool.Take();
        pool[i].Set(rect.value, 0, ly::kHandleBarline, this, 4);
        list.push_back(i);
    }
    int kind_;
    int mark_;
    bool invisible = false;
};

// A bar with one measure per staff.
class Bar : public ly::ILayoutBar {
public:
    Bar(int index, std::vector<Staff*> staves, std::int32_t nominal = 20000)
        : index_(index), staves_(std::move(staves)), nominal_(nominal) {
        // Walks the member staves_, since the parameter has been moved from by now. The staves
        // must exist before the bar does.
        for (std::size_t i = 0; i < staves_.size(); ++i) {
            // The id encodes bar and staff: bar 0, staff 1 gets 1001 and bar 2, staff 0 gets 3000.
            // Ids stay distinct up to 1000 staves.
            auto m = std::make_unique<CMeasure>(std::uint32_t(1000 * (index + 1) + i));
            m->SetBarAndShown(this, true);
            staves_[i]->SetMeasureAt(index, m.get());
            measures_.push_back(std::move(m));
        }
        // Until a layout pass calls SetActualWidth, the actual width equals the nominal one; tests
        // that skip the pass count on 20000.
        width_ = nominal;
    }
    // Detaches the measures while the bar still exists, so none is left pointing at it when
    // measures_ is destroyed.
    ~Bar() override {
        for (auto& m : measures_) m->SetBarAndShown(nullptr, false);
    }
    // IMeasureBar
    int GetBarIndex() const override { return index_; }
    std::int32_t GetTimeSignatureLength() const override { return 0x2A000; }
    std::int32_t GetBarWidth() const override { return width_; }
    std::int32_t GetLeftInset() const override { return inset; }
    std::int32_t GetRightInset() const override { return endReserve; }
    std::int32_t GetNominalWidth() const override { return nominal_; }
    void RecomputeTimes() override {}
    void SetMeasureAt(int, CMeasure*) override {}
    void RemoveMeasure(CMeasure*) override {}
    int IndexOfMeasure(const CMeasure* m) const override {
        for (std::size_t i = 0; i < measures_.size(); ++i)
            if (measures_[i].get() == m) return int(i);
        return -1;
    }
    // A positive direction goes to the next bar, anything else, zero included, to the previous
    // one. The result is null at either end of the part and for a staff index out of range.
    CMeasure* GetNeighbourBarMeasure(int direction, int staffIndex) const override {
        const Bar* other = direction > 0 ? next : prev;
        return other ? other->GetMeasure(staffIndex) : nullptr;
    }
    CMidiSyncObject* GetMidiSystem() const override { return nullptr; }
    CChunk* GetBarline(bool start) const override { return start ? startBarline : endBarline; }
    CChunk* GetTimeSignatureChunk() const override { return nullptr; }
    CMeasure* GetMeasureBelow(const CMeasure*, bool) const override { return nullptr; }
    CMeasure* GetMeasureAbove(const CMeasure*, bool) const override { return nullptr; }
    // ILayoutBar
    int GetMeasureCount() const override { return int(measures_.size()); }
    CMeasure* GetMeasure(int i) const override {
        return i >= 0 && i < int(measures_.size()) ? measures_[std::size_t(i)].get() : nullptr;
    }
    ly::ILayoutStaff* GetStaff(int i) const override {
        return i >= 0 && i < int(staves_.size()) ? staves_[std::size_t(i)] : nullptr;
    }
    // The index is not checked and must be 0 to 4.
    std::int32_t GetParamValue(int index) const override { return params[index]; }
    void SetActualWidth(std::int32_t w) override { width_ = w; }
    void SetContentInset(std::int32_t v) override { inset = v; }
    void SetEndReserve(std::int32_t v) override { endReserve = v; }
    // The width follows ownTime alone, not hasTime: a distance of 609 gives 1218 when it is set
    // and 0 otherwise.
    std::int32_t GetTimeSignatureWidth(std::int32_t d) const override { return ownTime ? 2 * d : 0; }
    // On false, out keeps whatever the caller had in it.
    bool GetTimeSignature(ly::TimeSignatureValue& out) const override {
        if (!hasTime) return false;
        out = time;
        return true;
    }
    ly::ILayoutBar* GetNextBar() const override { return next; }

    int index_;
    std::vector<Staff*> staves_;
    std::vector<std::unique_ptr<CMeasure>> measures_;
    std::int32_t nominal_;
    std::int32_t width_ = 0;
    std::int32_t inset = 0;
    std::int32_t endReserve = 0;
    // Slots 1 and 2 are the left and right indent; tests overwrite single slots before the line is
    // laid out.
    std::int32_t params[5] = {500, 0, 0, -100, 0};
    CChunk* startBarline = nullptr;
    CChunk* endBarline = nullptr;
    Bar* next = nullptr;
    Bar* prev = nullptr;
    bool ownTime = false;
    bool hasTime = false;
    ly::TimeSignatureValue time;
};

// A part with its staves, bars and pages.
class Part : public ly::ILayoutPart {
public:
    // Starts at the second page because the first has no predecessor. An unknown page also gives
    // null.
    ScorePage* GetPrevPage(const ScorePage* p) const override {
        for (std::size_t i = 1; i < pages.size(); ++i)
            if (pages[i].get() == p) return pages[i - 1].get();
        return nullptr;
    }
    ScorePage* GetNextPage(const ScorePage* p) const override {
        // Written as i + 1 < size, since size() - 1 would wrap around on an empty list.
        for (std::size_t i = 0; i + 1 < pages.size(); ++i)
            if (pages[i].get() == p) return pages[i + 1].get();
        return nullptr;
    }
    bool IsFirstPage(const ScorePage* p) const override { return !pages.empty() && pages.front().get() == p; }
    bool GetPageImage(int, std::string&) const override { return false; }
    int GetStaffCount() const override { return int(staves.size()); }
    ly::ILayoutStaff* GetLayoutStaff(int i) const override { return staves[std::size_t(i)].get(); }
    // Finds the n-th normal staff, counting from 0. The && lowers n for normal staves alone: with
    // ossia kinds 1, 0, 0, n = 0 gives index 1 and n = 1 gives index 2. With too few normal staves
    // the result is the staff count, which is not a valid index.
    int GetNormalStaffIndex(int n) const override {
        for (std::size_t i = 0; i < staves.size(); ++i)
            if (staves[i]->GetOssiaKind() == 0 && n-- == 0) return int(i);
        return int(staves.size());
    }

    std::vector<std::unique_ptr<Staff>> staves;
    std::vector<std::unique_ptr<Bar>> bars;
    std::vector<std::unique_ptr<ScorePage>> pages;

    Part(int staffCount, int barCount) {
        for (int i = 0; i < staffCount; ++i) staves.push_back(std::make_unique<Staff>(i));
        std::vector<Staff*> raw;
        for (auto& s : staves) raw.push_back(s.get());
        for (int b = 0; b < barCount; ++b) {
            bars.push_back(std::make_unique<Bar>(b, raw));
            // Links both directions as soon as a bar has a predecessor, so the first bar keeps a
            // null prev and the last a null next.
            if (b > 0) {
                bars[std::size_t(b - 1)]->next = bars.back().get();
                bars.back()->prev = bars[std::size_t(b - 1)].get();
            }
        }
    }
    // Drops the pages while the bars and staves that their lines point to are still alive.
    ~Part() override { pages.clear(); }
};

// A symbol with one hit rectangle at a fixed box (x relative to its measure).
class Symbol : public CMeasureChunk {
public:
    Symbol(std::uint32_t id, RECT box) : CMeasureChunk(tags::kText, id), box_(box) {}
    int GetToolId() const override { return 0; }
    // Shifts the box sideways and leaves top and bottom alone: at x = 100 a box from 10 to 30
    // becomes 110 to 130.
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t,
                       std::vector<std::int32_t>& list) override {
        const std::int32_t i = pool.Take();
        pool[i].Set(this, x + box_.left, box_.top, x + box_.right, box_.bottom, x);
        list.push_back(i);
    }
    // Refuses a single tool number; the default of -1 lets the tools numbered from 0 through.
    bool AcceptsTool(std::uint32_t, std::uint32_t, int tool) const override { return tool != refused; }
    // Records the call instead of moving the box. The x and value pairs pile up in call order,
    // while lastDrag holds the latest drag.
    void DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value, CEditTransaction&) override {
        drags.push_back({x, value});
        lastDrag = drag;
    }
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override {
        const std::int32_t i = pool.Take();
        pool[i].Set(rect.left, rect.top, ly::kHandleJumpOrSlur, this, side);
        // Written after Set, so the test's flags are the ones that remain in the record.
        pool[i].flags = handleFlags;
        list.push_back(i);
    }
    RECT box_;
    int refused = -1;
    std::int32_t side = 1;
    std::uint8_t handleFlags = ly::kHandleRowRelative;
    std::vector<std::pair<std::int32_t, std::int32_t>> drags;
    ChunkDrag lastDrag;
};

}  // namespace pfakes
