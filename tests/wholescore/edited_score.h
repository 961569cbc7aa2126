#pragma once
// The whole score of the round-trip test with an undo history, ways to reach its objects, the
// whole edits the model does not offer yet (deleting a measure, a bar, a staff), and a
// comparison of two native files record by record.
#include <cxxabi.h>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "operations/edit_transaction.h"
#include "operations/undo_list.h"
#include "platform/interaction.h"
#include "platform/services.h"
#include "score/barline.h"
#include "score/chunk_ops.h"
#include "score/grid_ops.h"
#include "score/measure.h"
#include "score/measure_ops.h"
#include "score/midichunks.h"
#include "score/objectfactory.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/clef.h"
#include "symbols/duration_ops.h"
#include "symbols/dynamics.h"
#include "symbols/guitar_chord.h"
#include "symbols/mark_ops.h"
#include "symbols/marks.h"
#include "symbols/note.h"
#include "symbols/register.h"
#include "symbols/rest.h"
#include "symbols/signature_ops.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tempo_marks.h"
#include "symbols/text_chunk.h"
#include "tests/support/undo_bytes.h"
#include "tests/wholescore/whole_score.h"

namespace edited {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------- comparing files

using lytest::Differences;
using lytest::Records;

// The classes of a group's operations, in order.
inline std::string Members(const CMultiOperation* group) {
    std::string out;
    if (!group) return out;
    for (const auto& member : group->GetMembers()) {
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(*member).name(), nullptr, nullptr, &status);
        out += std::string(status == 0 ? name : typeid(*member).name()) + " ";
        std::free(name);
    }
    return out;
}

// ---------------------------------------------------------------- the score under edit

// The whole score with an undo history, and ways to reach its objects.
struct Edited {
    Edited()
        : symbols(&ly::CreateSymbolObject),
          factory(ly::GetNewSymbolFactory()),
          grid(3, 4),
          txn(&grid.doc, &undo, &grid.doc.counter) {
        wholescore::BuildScore(grid);
        AddMidiChunks();
    }

    CScore& Score() { return grid.score; }
    CPart* Piano() { return grid.score.GetPart(0); }
    CPart* Flute() { return grid.score.GetPart(1); }
    CSystem* Bar(CPart* part, int b) { return part->GetGrid()->GetSystem(b); }
    CStaff* Staff(CPart* part, int s) { return part->GetGrid()->GetStaff(s); }
    CMeasure* M(CPart* part, int staff, int bar) { return Bar(part, bar)->GetMeasure(staff); }
    // The n-th chunk of a class in a measure.
    template <class T>
    T* Nth(CMeasure* m, int n = 0) {
        for (CMeasureChunk* chunk : m->GetChunks())
            if (auto* t = dynamic_cast<T*>(chunk); t && n-- == 0) return t;
        return nullptr;
    }
    // The first chunk of a class anywhere in the score.
    template <class T>
    T* First() {
        for (int p = 0; p < grid.score.GetPartCount(); ++p)
            for (CSystem* bar : grid.score.GetPart(p)->GetGrid()->GetSystems())
                for (CMeasure* m : bar->GetMeasures())
                    if (T* t = m ? Nth<T>(m) : nullptr) return t;
        return nullptr;
    }
    CVerticalEventChunk* Slice(int n) { return Nth<CVerticalEventChunk>(M(Piano(), 1, 0), n); }
    template <class T>
    T* Voice(CVerticalEventChunk* slice, int slot) {
        return slice ? dynamic_cast<T*>(slice->GetVoiceChunk(slot)) : nullptr;
    }
    CBarlineChunk* EndBarline(CPart* part, int b) { return Bar(part, b)->GetEndBarline(); }
    CTimeSignatureChunk* Time(CPart* part, int b) {
        return dynamic_cast<CTimeSignatureChunk*>(Bar(part, b)->GetTimeSignatureChunk());
    }
    CKeySignatureChunk* Key(CMeasure* m) {
        return dynamic_cast<CKeySignatureChunk*>(m->GetKeySignatureChunk());
    }

    // A controller, a program change and a text meta event in the right hand's second bar.
    void AddMidiChunks() {
        CEditTransaction plain(&grid.doc, nullptr, &grid.doc.counter);
        plain.Begin(0);
        CMeasure* m = M(Piano(), 1, 1);
        InsertControlEvChunk(plain, m, plain.NextObjectId(), 0x4000, 1, 7, 90);
        InsertProgramChangeChunk(plain, m, plain.NextObjectId(), 0x100, 0, 41);
        InsertMetaTextChunk(plain, m, plain.NextObjectId(), 1, 0x8000, "Andante");
        plain.End();
    }

    ly::ScriptedInteractions quiet;
    ly::ScopedService<ly::ScoreObjectCreatorService> symbols;
    ly::ScopedService<ly::NewSymbolFactoryService> factory;
    gridtest::Grid grid;
    CUndoList undo;
    CEditTransaction txn;
};

// ---------------------------------------------------------------- undo and redo of one step

// Runs EDIT as one undo step; false when it recorded nothing.
inline bool Record(Edited& e, const std::function<void(Edited&)>& edit) {
    const std::size_t groups = e.undo.GetGroupCount();
    e.txn.Begin(1);
    edit(e);
    e.txn.End();
    return e.undo.GetGroupCount() == groups + 1;
}

// Runs EDIT as one undo step on E: it changes the file; undo gives back the bytes from before
// it and redo those from after it, twice over.
inline void ExpectUndoRedoBytes(Edited& e, const std::function<void(Edited&)>& edit) {
    const Bytes before = lytest::SaveScore(e.Score());
    ASSERT_TRUE(Record(e, edit));
    const Bytes after = lytest::SaveScore(e.Score());
    EXPECT_NE(after, before);
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(Differences(before, lytest::SaveScore(e.Score())), "") << "undo";
    ASSERT_TRUE(e.undo.Redo());
    EXPECT_EQ(Differences(after, lytest::SaveScore(e.Score())), "") << "redo";
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(Differences(before, lytest::SaveScore(e.Score())), "") << "undo again";
}

// ---------------------------------------------------------------- whole edits the model lacks

// Deletes a measure with what it holds and keeps: its chunks, its values and its key signature.
inline void DeleteMeasure(CEditTransaction& txn, CMeasure* m) {
    if (!m) return;
    m->Clear(txn, false);
    if (auto* key = dynamic_cast<CKeySignatureChunk*>(m->GetKeySignatureChunk());
        key && m->OwnsKeySignature())
        key->Delete(txn);
    for (int i = 0; i < 4; ++i) m->SetParam(txn, i, 0);
    // A new measure starts hidden: its shown state comes back through the operation.
    txn.Add(std::make_unique<COpHideMeasure>(m, !m->IsShown()));
    ImageRegion none;
    m->SetImageRegion(txn, none);
    txn.Add(std::make_unique<COpMeasureDel>(m));
}

// Deletes a bar that does not begin a time signature, and the barline that starts it.
inline void DeleteBar(CEditTransaction& txn, CSystem* bar) {
    for (CMeasure* m : std::vector<CMeasure*>(bar->GetMeasures())) DeleteMeasure(txn, m);
    CBarlineChunk* going = bar->GetStartBarline();
    going->DeleteJumps(txn);
    going->SetEndingNumbers(txn, 0);
    going->SetEndingEnd(txn, false);
    for (int i = 0; i < 4; ++i) going->ChangeParam(txn, i, i == CBarlineChunk::kParamRepeatCount ? 2 : 0);
    for (int i = 0; i < CSystem::kParamCount; ++i) bar->SetFavSysParam(txn, i, 0);
    bar->Resize(txn, CSystem::kDefaultWidth);
    if (bar->GetMultiRestCount() != 0) bar->SetMultiRest(txn, 0);
    txn.Add(std::make_unique<COpSystemDel>(bar, true));
}

// Deletes a staff whose voices keep their default output settings.
inline void DeleteStaff(CEditTransaction& txn, CStaff* staff) {
    CSystemManager* grid = staff->GetGrid();
    for (int b = 0; b < grid->GetSystemCount(); ++b) DeleteMeasure(txn, staff->GetMeasureAt(b));
    staff->SetNameAndAbbreviation(txn, "", "");
    staff->SetBracketing(txn, 0);
    staff->SetTemplate(txn, 0);
    for (int v = 0; v < CStaff::kVoices; ++v) txn.Add(std::make_unique<COpStaffVoiceInstr>(staff, v, 255));
    txn.Add(std::make_unique<COpStaffDel>(staff));
}

}  // namespace edited
