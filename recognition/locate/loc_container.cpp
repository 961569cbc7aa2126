// The localisation container: its members, the stem tables, the claim queries and the passes.
#include "recognition/locate/loc_container.h"

#include <algorithm>

#include "operations/properties.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/symbols/loc_exc.h"

// Keeps the symbols located on a page, answers whether a rectangle is already taken, and hands the
// finds to the score builder. A stave is prepared through SetStaveParams and SetStave, which make
// its stem table on demand; the page passes then walk those tables, and EmitAll writes the results
// out. The mask holds the current page and an optional kept copy, with savedIn_ recording which of
// the two is in place. ClearAll must run before the next page, since items, tables and the kept
// copy otherwise carry over. Exceptions are thrown as pointers, so whoever catches one deletes it.
CLocContainer::CLocContainer(CRleImage* rle, CPageRecognizer* recognizer)
    : recognizer_(recognizer),
      rle_(rle),
      arpeggios_(this),
      beams_(this),
      rests_(this),
      ped_(this),
      star_(this),
      pppp_(this),
      ppp_(this),
      pp_(this),
      p_(this),
      mp_(this),
      fp_(this),
      mf_(this),
      f_(this),
      ff_(this),
      fff_(this),
      ffff_(this),
      sf_(this),
      sfz_(this),
      spans_(this) {
    mask_.BindRunImage(rle);
    stemCandidates_.Init(rle, recognizer, this);
    ReleaseStemTables();
}

CLocContainer::~CLocContainer() = default;

StaveList* CLocContainer::Staves() const { return recognizer_ ? recognizer_->Staves() : nullptr; }

// The order matters to IsClaimed: the first kind with an overlapping item wins and supplies the
// rectangle written back.
std::array<CSymbol*, 15> CLocContainer::SymbolKinds() {
    return {&ped_, &star_, &pppp_, &ppp_, &pp_, &p_, &mp_, &fp_, &mf_, &f_, &ff_, &fff_, &ffff_, &sf_, &sfz_};
}

std::array<const CSymbol*, 15> CLocContainer::SymbolKinds() const {
    return {&ped_, &star_, &pppp_, &ppp_, &pp_, &p_, &mp_, &fp_, &mf_, &f_, &ff_, &fff_, &ffff_, &sf_, &sfz_};
}

// ---------------------------------------------------------------- stem tables

void CLocContainer::CheckStave(int stave) {
    if (stave < 0 || stave >= kMaxStaves) throw new CLocExc_BadNumStave(stave);
}

// The table stays at its address until ReleaseStemTables, so callers may hold the pointer until
// then. The count rises only when a table is really made, not on later calls.
CLocStemTable* CLocContainer::GetStaveStems(int stave) {
    CheckStave(stave);
    std::unique_ptr<CLocStemTable>& table = stemTables_[stave];
    if (!table) {
        table.reset(new (std::nothrow) CLocStemTable(this));
        if (!table) throw new CLocExc_NoMemory;
        ++stemTableCount_;
    }
    return table.get();
}

// Unlike GetStaveStems this makes no table: a stave in range but without one throws the same
// exception as a stave out of range.
CLocStem& CLocContainer::GetStem(int stave, int stem) {
    CheckStave(stave);
    if (!stemTables_[stave]) throw new CLocExc_BadNumStave(stave);
    return stemTables_[stave]->GetStem(stem);
}

LocStaveInfo& CLocContainer::GetStaveInfo(int stave) {
    CheckStave(stave);
    return staveInfo_[stave];
}

CLocStemTable* CLocContainer::StemTableAt(int stave) const {
    return stave >= 0 && stave < kMaxStaves ? stemTables_[stave].get() : nullptr;
}

// Destroys the tables, so pointers from GetStaveStems or StemTableAt and references from GetStem
// are dead afterwards.
void CLocContainer::ReleaseStemTables() {
    for (auto& table : stemTables_) table.reset();
    for (LocStaveInfo& info : staveInfo_) info = LocStaveInfo{};
    stemTableCount_ = 0;
}

// Tables are expected without gaps from stave 0: with tables for 0, 1 and 3, only 0 and 1 are
// visited. Whatever the pass changed in a table before throwing stays changed.
template <class Pass>
void CLocContainer::WalkStemTables(Pass pass) {
    for (int s = 0; s < kMaxStaves && stemTables_[s]; ++s) {
        try {
            pass(*stemTables_[s]);
        } catch (CLocExc* e) {
            delete e;  // this table only; the walk goes on
        }
    }
}

// ---------------------------------------------------------------- per stave

void CLocContainer::SetStave(int stave, const StaveRecord* record) {
    try {
        // The finder comes first because the table below takes its candidates from it, after
        // DropContained has run; if the finder throws a CLocExc, the table is not set at all.
        stemCandidates_.SetStave(stave);
        stemCandidates_.DropContained();
        (void)record;
        // track buffers for the page's size
        const std::size_t length =
            recognizer_ ? std::max(recognizer_->Width(), recognizer_->Height()) + 16 : 16;
        // One block is cut into equal buffers shared by the stave tables. A 2000 by 3000 page
        // gives a length of 3016, and buffer k starts at k * 3016. The pointers are recomputed
        // with each resize because assign may move the block; at an unchanged size both block and
        // old contents are reused.
        if (trackStorage_.size() != length * CStaveParams::kTrackBuffers) {
            trackStorage_.assign(length * CStaveParams::kTrackBuffers, 0);
            for (int k = 0; k < CStaveParams::kTrackBuffers; ++k)
                trackBuffers_[k] = trackStorage_.data() + k * length;
        }
        GetStaveStems(stave)->SetStave(trackBuffers_, stemCandidates_.Candidates(), stemCandidates_.Count());
    } catch (CLocExc* e) {
        delete e;
    }
}

void CLocContainer::SetStaveParams(int stave, const StaveRecord* record, int firstHeadWidth,
                                   int secondHeadWidth) {
    // Fetched outside the try, so an exception for a bad stave number reaches the caller; only a
    // CLocExc from Setup is swallowed.
    CStaveParams& params = GetStaveStems(stave)->Params();
    try {
        params.Setup(record, recognizer_ ? &recognizer_->Page() : nullptr, firstHeadWidth, secondHeadWidth);
    } catch (CLocExc* e) {
        // a stave without two columns gets no stems; the page goes on
        delete e;
    }
}

int CLocContainer::AnalyzeCandidate(int stave) {
    stemCandidates_.SetStave(stave);
    // The container serves as the obstacle source itself, through IsClaimed, ItemCount and Item.
    stemCandidates_.SetObstacles(this);
    // Without a recogniser or a stave in its symbol context there is nothing to search, and 0 is
    // returned.
    if (!recognizer_ || !recognizer_->SymbolContext().stave) return 0;
    return stemCandidates_.Search(recognizer_->SymbolContext(), recognizer_->SymbolWindow());
}

void CLocContainer::AddGuitarFrame(int stave, const RECT& rect) {
    const RECT grown{rect.left, rect.top, rect.right + 3, rect.bottom + 3};
    // Strictly less than 5 either way: a difference of 4 still counts as the same edge, 5 does
    // not. All four edges must agree for the frame to be dropped.
    auto near = [](LONG a, LONG b) { return a - b < 5 && b - a < 5; };
    for (int i = 0; i < guitar_.GetCount(); ++i) {
        const RECT& r = guitar_.GetItem(i)->rect;
        if (near(r.left, rect.left) && near(r.top, rect.top) && near(r.right, rect.right) &&
            near(r.bottom, rect.bottom))
            return;
    }
    (void)stave;
    guitar_.AddSymbolItem(-1, grown);
}

// ---------------------------------------------------------------- claims

bool CLocContainer::IsClaimed(RECT* rect) const {
    for (const CSymbol* kind : SymbolKinds())
        if (kind->FindOverlapping(rect)) return true;
    return false;
}

int CLocContainer::ItemCount(int manager) const {
    return manager == kGuitar ? guitar_.GetCount() : manager == kClef ? clefs_.GetCount() : 0;
}

RECT CLocContainer::Item(int manager, int index) const {
    // Anything but kGuitar reads the clefs here, while ItemCount gives 0 for unknown managers, so
    // the index must come from ItemCount for the same manager. The cast gives both branches one
    // common base type.
    return (manager == kGuitar ? static_cast<const CLocMgr&>(guitar_) : clefs_).GetItem(index)->rect;
}

bool CLocContainer::FindGuitarFrame(RECT* rect) const {
    for (int i = 0; i < guitar_.GetCount(); ++i) {
        const RECT& r = guitar_.GetItem(i)->rect;
        // A frame from 120 to 180 is tested from 110 down. The extension serves the test only; the
        // caller gets the stored frame back. Touching edges count as a hit.
        const LONG top = r.top - (r.bottom - r.top) / 6;
        if (r.left <= rect->right && rect->left <= r.right && top <= rect->bottom && rect->top <= r.bottom) {
            *rect = r;
            return true;
        }
    }
    return false;
}

bool CLocContainer::FindClefAt(RECT* rect) const { return clefs_.FindOverlapping(rect); }

bool CLocContainer::FindTimeSignatureAt(RECT* rect) const { return timeSignatures_.FindOverlapping(rect); }

bool CLocContainer::FindBeamAt(RECT* rect) const { return beams_.FindBeamAt(rect); }

bool CLocContainer::IsBesideChordSymbol(const RECT& rect) const {
    for (int i = 0; i < guitarChords_.GetCount(); ++i) {
        const RECT& r = guitarChords_.GetItem(i)->rect;
        // With a top of 200 and a height of 60 the zone runs from 140 to 170. A rectangle from 130
        // to 150 reaches into it and counts; one starting at 170 does not.
        const LONG h = r.bottom - r.top, t = r.top;
        // The name zone: from a diagram's height to half its height above its top.
        if (rect.left < r.right && r.left < rect.right && rect.bottom > t - h && rect.top < t - h / 2)
            return true;
    }
    return false;
}

bool CLocContainer::IsCoveredByStemOrRest(const RECT& rect) const {
    // Goes through every slot, so a stave without a table does not hide those after it.
    for (const auto& table : stemTables_)
        if (table && table->AnyStemHits(rect)) return true;
    return rests_.InFermataArea(rect);
}

int CLocContainer::GetFretboardStringsOption() {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    // Missing settings count as 0 and so give -1; a setting of 6 gives 5.
    return (settings ? settings->GetSettingInt(kFretboardStringsSetting) : 0) - 1;
}

// ---------------------------------------------------------------- page bitmap

void CLocContainer::SavePageBitmap() {
    // If the kept page is swapped in, the current one is put back first, so that the copy is taken
    // from the page as it now stands.
    if (savedIn_) SwapPageBitmap();
    mask_.KeepPage();
}

// Its own inverse: two calls restore the starting state. The flag must flip with every swap,
// because SavePageBitmap and ClearAll rely on it to know which page is in place.
void CLocContainer::SwapPageBitmap() {
    if (!mask_.KeepsPage()) return;
    mask_.SwapKeptPage();
    savedIn_ = !savedIn_;
}

// ---------------------------------------------------------------- passes

void CLocContainer::TraceStemEnds() {
    WalkStemTables([](CLocStemTable& table) { table.TraceAllStemEnds(); });
}

void CLocContainer::RecognizeNoteHeads() {
    WalkStemTables([](CLocStemTable& table) { table.RecognizeAllNoteHeads(); });
}

void CLocContainer::StemPairPass() {}

void CLocContainer::RecognizeSlursTupletsEndings() {
    // The spans are traced on the page as it was before symbols were erased; the run images are
    // left as the saved page made them.
    const bool whole = HasSavedPageBitmap();
    // Decided once, so that the swap before the spans and the swap after them always come as a
    // pair. With no kept page the spans are traced on the current one.
    if (whole) {
        SwapPageBitmap();
        // Has to follow the swap, so that the runs are built from the kept page's bits.
        mask_.BuildLocalRunImages();
    }
    spans_.Recognize(Staves());
    if (whole) SwapPageBitmap();
}

void CLocContainer::EmitAll(CScoreBuilder& builder, int slot) {
    keySignatures_.EmitAll(builder, slot);
    timeSignatures_.EmitAll(builder, slot);
    clefs_.EmitAll(builder, slot);
    beams_.EmitAll(builder, slot);
    // EmitStems passes over stems already flagged as emitted, so an emitter that sets that flag
    // has to run before it.
    EmitStems(builder, slot);
    rests_.EmitAll(builder, slot);
    arpeggios_.EmitAll(builder, slot);
    for (CSymbol* kind :
         {static_cast<CSymbol*>(&ped_), static_cast<CSymbol*>(&star_), static_cast<CSymbol*>(&pp_),
          static_cast<CSymbol*>(&p_), static_cast<CSymbol*>(&mp_), static_cast<CSymbol*>(&fp_),
          static_cast<CSymbol*>(&mf_), static_cast<CSymbol*>(&f_), static_cast<CSymbol*>(&ff_)})
        kind->EmitAll(builder, slot);
    spans_.EmitAll(builder, slot);
    guitarChords_.EmitAll(builder, slot);
    jumps_.EmitAll(builder, slot);
    multiMeasureRests_.EmitAll(builder, slot);
    graceNotes_.EmitAll(builder, slot);
}

void CLocContainer::EmitStems(CScoreBuilder& builder, int slot) {
    for (int s = 0; s < kMaxStaves; ++s) {
        CLocStemTable* table = stemTables_[s].get();
        // Staves the builder cannot seek to in this slot are skipped; gaps between tables do not
        // end the loop, unlike in WalkStemTables.
        if (!table || !builder.SeekMeasure(slot, s)) continue;
        for (int i = 0; i < table->Count(); ++i) {
            CLocStem& stem = table->stems[i];
            if (stem.emitted) continue;
            // The try sits inside the loop, so a stem that throws loses only itself and the
            // stave's other stems are still emitted.
            try {
                // the line counts of the stem's free end give its value
                stem.EmitStem(builder, slot, 0, 0, -1, 0, stem.direction == 0 ? 0 : 1, nullptr);
            } catch (CLocExc* e) {
                delete e;
            } catch (CLocExc_BadNum* e) {
                delete e;
            }
        }
    }
}

void CLocContainer::ClearAll() {
    for (CLocMgr* manager :
         {static_cast<CLocMgr*>(&trash_), static_cast<CLocMgr*>(&guitar_), static_cast<CLocMgr*>(&text_),
          static_cast<CLocMgr*>(&beams_), static_cast<CLocMgr*>(&clefs_),
          static_cast<CLocMgr*>(&guitarChords_), static_cast<CLocMgr*>(&keySignatures_),
          static_cast<CLocMgr*>(&timeSignatures_), static_cast<CLocMgr*>(&rests_),
          static_cast<CLocMgr*>(&jumps_), static_cast<CLocMgr*>(&multiMeasureRests_),
          static_cast<CLocMgr*>(&graceNotes_), static_cast<CLocMgr*>(&barlines_)})
        manager->Clear();
    arpeggios_.Clear();
    for (CSymbol* kind : SymbolKinds()) kind->Clear();
    stemCandidates_.Clear();
    spans_.Clear();
    ReleaseStemTables();
    // The page gets its own bits back before the saved page goes.
    if (savedIn_) SwapPageBitmap();
    // Dropping the kept page while it was swapped in would lose the current page's own bits, hence
    // the swap before it.
    mask_.DropKeptPage();
    savedIn_ = false;
}
