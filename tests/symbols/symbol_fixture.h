/*
 * Builds small scores for the symbol tests by attaching objects straight to measures and slices.
 * Control runs downward: a measure takes a slice, the slice takes a chord or rest, and the chord
 * then creates its notes. Objects made here draw their ids by incrementing doc.counter first, and
 * the direct transaction is given that same counter, so both number from one sequence. The fake
 * tuplet and tie register themselves with the chunks or heads they cover and unregister when
 * destroyed, while the fake octave line merely reports its kind. Saved records can be compared as
 * plain bytes through RecordBody.
 */
#pragma once
// A score grid with the symbol classes installed, and helpers that place slices, chords, rests,
// clefs and signatures directly (no undo).
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "operations/edit_transaction.h"
#include "operations/undo_list.h"
#include "score/objectfactory.h"
#include "symbols/clef.h"
#include "symbols/note.h"
#include "symbols/pitch.h"
#include "symbols/register.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/spans.h"
#include "symbols/stem.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/undo_bytes.h"

namespace symtest {

// Steps of a treble staff: the bottom line and the spaces and lines above it.
constexpr std::int32_t Own(std::int32_t position) { return 0x88000 + position; }
constexpr std::int32_t Above(std::int32_t position) { return 0x208000 + position; }
constexpr std::int32_t Below(std::int32_t position) { return 0x18000 + position; }

struct Score : gridtest::Grid {
    Score(int staves = 1, int bars = 2) : gridtest::Grid(staves, bars), creator(&ly::CreateSymbolObject) {}

    CMeasure* Measure(int staff, int bar) const { return Bar(bar)->GetMeasure(staff); }

    // Position and grace flag are set before attaching, so the measure receives a slice that
    // already knows where it belongs.
    CVerticalEventChunk* AddSlice(CMeasure* measure, std::int32_t position, bool grace = false) {
        auto* slice = new CVerticalEventChunk(++doc.counter);
        slice->SetPosition(position);
        slice->SetGrace(grace);
        slice->AttachToMeasure(measure);
        return slice;
    }
    // Returns null when the slice refuses the chord, for instance where a test asks for a slot it
    // cannot have. The id drawn for the refused chord stays used, so later ids have a gap.
    CStemChunk* AddChord(CVerticalEventChunk* slice, int type, std::initializer_list<std::int32_t> steps,
                         int dots = 0, int slot = -1) {
        auto* chord = new CStemChunk(++doc.counter, type, dots);
        chord->SetSlotIndex(slot);
        if (!chord->AttachToSlice(slice)) {
            // A refused chord has no owner yet, so it must be deleted here.
            delete chord;
            return nullptr;
        }
        // Notes come after attachment, so a refused chord never creates any and draws no ids for
        // them.
        for (std::int32_t step : steps) chord->CreateNote(++doc.counter, step);
        return chord;
    }
    CRestChunk* AddRest(CVerticalEventChunk* slice, int type, int dots = 0, int slot = -1) {
        auto* rest = new CRestChunk(++doc.counter, type, dots);
        rest->SetSlotIndex(slot);
        if (!rest->AttachToSlice(slice)) {
            delete rest;
            return nullptr;
        }
        return rest;
    }
    CClefChunk* AddClef(CMeasure* measure, std::int32_t position, int kind) {
        auto* clef = new CClefChunk(++doc.counter);
        clef->SetKind(kind);
        clef->SetPosition(position);
        clef->AttachToMeasure(measure);
        return clef;
    }
    // A key signature owned by MEASURE, governing the staff's following measures until the next.
    CKeySignatureChunk* AddKey(CMeasure* measure, int count, int kind) {
        auto* key = new CKeySignatureChunk(++doc.counter);
        key->AddMeasure(measure);
        key->Set(count, kind, false);
        // The relink follows Set and AddMeasure because the staff's other measures pick up the new
        // signature through it.
        if (auto* staff = dynamic_cast<CStaff*>(measure->GetStaff())) staff->RelinkKeySignatures();
        return key;
    }
    CTimeSignatureChunk* AddTime(int bar, int numerator, int denominator) {
        auto* time = new CTimeSignatureChunk(++doc.counter);
        time->Set(numerator, denominator, true);
        for (int b = bar; b < grid->GetSystemCount(); ++b) {
            auto* current = dynamic_cast<CTimeSignatureChunk*>(Bar(b)->GetTimeSignatureChunk());
            // Stops at the next bar where another signature begins. With four bars and a signature
            // starting at bar 2, AddTime(0, ...) covers bars 0 and 1. The test b > bar lets the
            // new signature take its own first bar even if another one starts there.
            if (b > bar && current && current->GetFirstBar() == Bar(b)) break;
            time->AddMeasure(Bar(b), true);
        }
        return time;
    }

    ly::ScopedService<ly::ScoreObjectCreatorService> creator;
    // Has no undo list, so edits made through it leave nothing to undo.
    CEditTransaction direct{&doc, nullptr, &doc.counter};
};

// A tuplet of ACTUAL in the time of NORMAL.
struct FakeTuplet : ly::ITupletSpan {
    FakeTuplet(int actual, int normal) : actual(actual), normal(normal) {}
    ~FakeTuplet() override {
        // The cast holds because Add accepts duration chunks alone. Members that left through
        // DropMember are no longer in the list and are not touched.
        for (CChunk* member : members) static_cast<CDurationChunk*>(member)->RemoveTuplet(this);
    }
    CChunk* GetFirstMember() const override { return members.empty() ? nullptr : members.front(); }
    CChunk* GetLastMember() const override { return members.empty() ? nullptr : members.back(); }
    int GetMemberCount() const override { return int(members.size()); }
    CMeasureChunk* GetStartMarker() const override { return nullptr; }
    CMeasureChunk* GetEndMarker() const override { return nullptr; }
    void DropMember(CChunk* member) override { std::erase(members, member); }
    int GetActualCount() const override { return actual; }
    int GetNormalCount() const override { return normal; }
    void Add(CDurationChunk* chunk) {
        members.push_back(chunk);
        chunk->AddTuplet(this);
    }
    int actual, normal;
    std::vector<CChunk*> members;
};

// A tie between two heads.
struct FakeTie : ly::INoteLink {
    // The flag tells the two ends apart: false for the head the tie leaves, true for the head it
    // reaches.
    FakeTie(CNoteChunk* from, CNoteChunk* to) : from(from), to(to) {
        from->SetTie(this, false);
        to->SetTie(this, true);
    }
    ~FakeTie() override {
        if (from) from->SetTie(nullptr, false);
        if (to) to->SetTie(nullptr, true);
    }
    CNoteChunk* GetStartNote() const override { return from; }
    CNoteChunk* GetEndNote() const override { return to; }
    // Clearing the pointer keeps the destructor from reaching a head that has gone. Both tests
    // run, so a tie from a head to itself would lose both ends.
    void DropNote(CNoteChunk* head) override {
        if (head == from) from = nullptr;
        if (head == to) to = nullptr;
    }
    CNoteChunk* from;
    CNoteChunk* to;
};

// An octave line of KIND over chords.
struct FakeOctave : ly::IOctaveSpan {
    // Reports no members or markers, so code under test can learn nothing from it but the kind.
    explicit FakeOctave(int kind) : kind(kind) {}
    CChunk* GetFirstMember() const override { return nullptr; }
    CChunk* GetLastMember() const override { return nullptr; }
    int GetMemberCount() const override { return 0; }
    CMeasureChunk* GetStartMarker() const override { return nullptr; }
    CMeasureChunk* GetEndMarker() const override { return nullptr; }
    void DropMember(CChunk*) override {}
    int GetOctaveKind() const override { return kind; }
    int kind;
};

// The bytes of the first record of a writer after its header.
inline gridtest::Bytes RecordBody(CChunk& chunk, bool selection = false) {
    RecordWriter writer;
    chunk.SaveRecord(writer, selection);
    return gridtest::Body(writer);
}

}  // namespace symtest
