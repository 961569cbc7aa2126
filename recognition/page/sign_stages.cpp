// The symbol stage sequencer: every symbol stage of a page in its fixed order, with the page's
// work buffers, twelve progress steps and a cancel check after most of them, then the emission of
// everything located into the page score. Also the ossia pass that may run before it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "operations/properties.h"
#include "platform/interaction.h"
#include "platform/progress.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/page_job.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "recognition/recognition_ui.h"
#include "recognition/text/text_recognizer.h"

namespace {

// The staves of one page system: the first's page-wide number and how many.
struct SystemStaves {
    int first;
    int count;
};

// The most systems whose staves the sequencer counts.
constexpr std::size_t kMaxSystems = 100;

// The page systems as the builder's cursor slot 0 walks them.
std::vector<SystemStaves> WalkSystems(CScoreBuilder& builder) {
    std::vector<SystemStaves> systems;
    int stave = 0;
    builder.ResetCursor(0);
    while (builder.NextSystem(0, CScoreBuilder::kNext)) {
        SystemStaves system{stave, 0};
        while (builder.NextMeasure(0, CScoreBuilder::kNext)) ++system.count;
        stave += system.count;
        if (systems.size() < kMaxSystems) systems.push_back(system);
    }
    return systems;
}

// The located symbols as the text stage asks them.
class LocatedSymbols : public ILocatedSymbols {
public:
    explicit LocatedSymbols(const CLocContainer& container) : container_(container) {}
    bool IsClaimed(const RECT& rect) const override {
        RECT r = rect;
        return container_.IsClaimed(&r);
    }
    bool IsBesideChordSymbol(const RECT& rect) const override { return container_.IsBesideChordSymbol(rect); }
    bool FindGuitarFrame(RECT& rect) const override { return container_.FindGuitarFrame(&rect); }

private:
    const CLocContainer& container_;
};

void FreeBlock(HGLOBAL* handle, void* pointer) {
    if (*handle) {
        if (pointer) GlobalUnlock(*handle);
        GlobalFree(*handle);
    }
    *handle = nullptr;
}

}  // namespace

void CPageRecognizer::InitialHeadWidths(int d, int* first, int* second) {
    *first = std::clamp(((d + 16) >> 5) + ((d + 2) >> 2), 0, 255);
    *second = std::clamp(((d + 8) >> 4) + ((d + 2) >> 2), 0, 255);
}

void CPageRecognizer::FreeSignBuffers() {
    SignStageBuffers& b = signBuffers_;
    FreeBlock(&b.slotsHandle, b.slots);
    b.slots = nullptr;
    b.slotCount = 0;
    for (int i = 0; i < SignStageBuffers::kChordBuffers; ++i) {
        FreeBlock(&b.chordHandles[i], b.chord[i]);
        b.chord[i] = nullptr;
        b.chordBytes[i] = 0;
    }
}

bool CPageRecognizer::AllocateChordBuffers(SIZE_T ninth, SIZE_T tenth) {
    SignStageBuffers& b = signBuffers_;
    const SIZE_T side = 8 * static_cast<SIZE_T>(std::max<int>(desc_.width, desc_.height));
    for (int i = 0; i < SignStageBuffers::kChordBuffers; ++i) {
        SIZE_T bytes = kChordBufferBytes;
        if (i == 4 || i == 5) bytes = side;
        if (i == 8) bytes = ninth;
        if (i == 9) bytes = tenth;
        b.chordHandles[i] = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        b.chord[i] = b.chordHandles[i] ? static_cast<std::uint8_t*>(GlobalLock(b.chordHandles[i])) : nullptr;
        b.chordBytes[i] = bytes;
        if (!b.chord[i]) {
            ly::NotifyRecognitionError(kChordsTextMemory, kSystemsCaptionError, MB_OK | MB_ICONERROR);
            for (int k = 0; k <= i; ++k) {
                FreeBlock(&b.chordHandles[k], b.chord[k]);
                b.chord[k] = nullptr;
                b.chordBytes[k] = 0;
            }
            return false;
        }
    }
    return true;
}

void CPageRecognizer::BoundBarAreas(CScoreBuilder& builder) {
    barAreas_.clear();
    const int staves = staves_->count;
    for (const SystemStaves& system : WalkSystems(builder))
        for (int s = system.first; s < system.first + system.count && s < staves; ++s) {
            SetCurrentStave(s);
            const StaveRecord& record = staves_->staves[s];
            const BarlineList& list = *BarlinesOf(s);
            const int count = std::min(list.Count(), BarlineList::kRecords);
            const int above = s > system.first && (record.systemLinks & kStaveJoinsPrevious) ? s - 1 : -1;
            for (int i = std::max(1, int(list[0].right)); i + 1 < count; ++i) {
                BarArea area{};
                area.stave = s;
                area.above = above;
                area.left = list[i].right;
                area.right = list[i + 1].left;
                int x = area.left;
                GetCurrentStaffLinesAt(&x, area.leftLines);
                x = area.right;
                GetCurrentStaffLinesAt(&x, area.rightLines);
                barAreas_.push_back(area);
            }
        }
}

int CPageRecognizer::RecognizeSigns(CScoreBuilder& builder, RecogPageJob& job, CProgressJob* line) {
    // 1. A page without staves fails before anything is opened.
    if (!staves_ || staves_->count <= 0) return 0;
    const int staveCount = std::min(staves_->count, kMaxStaves);

    // 2. The stage's twelve steps (the driver resets the line for the next page). Whatever way
    //    the run ends, the container is cleared and the buffers are freed.
    if (line) line->PushStage(kSignSteps);
    struct CleanUp {
        CPageRecognizer* self;
        ~CleanUp() {
            self->container_->ClearAll();
            self->FreeSignBuffers();
            self->barAreas_.clear();
            self->stageBuilder_ = nullptr;
        }
    } cleanUp{this};
    stageBuilder_ = &builder;
    auto step = [line] {
        if (line) line->Step();
    };
    auto cancelled = [line] { return line && line->IsCancelled(); };
    CLocContainer& container = *container_;

    // 3. The page's text is read before any stage erases anything.
    auto text = std::make_unique<CTextRecognizer>(&builder);
    if (ly::ProgramSettingBoolOr(kTextSetting, false))
        text->RecognizePageText(job, *staves_, line, resolution_);
    step();

    // 4. The systems and the most barline indexes a system's first stave has.
    const std::vector<SystemStaves> systems = WalkSystems(builder);
    int largest = 0;
    for (const SystemStaves& system : systems)
        if (system.count > 0 && system.first < staveCount)
            largest = std::max(largest, std::min(BarlinesOf(system.first)->Count(), BarlineList::kRecords));

    // 5. One signature slot per barline index, and the chord buffers.
    SignStageBuffers& buffers = signBuffers_;
    const SIZE_T slotCount = static_cast<SIZE_T>(largest) + 3;
    buffers.slotsHandle = GlobalAlloc(GMEM_MOVEABLE, slotCount * sizeof(SignatureSlot));
    buffers.slots =
        buffers.slotsHandle ? static_cast<SignatureSlot*>(GlobalLock(buffers.slotsHandle)) : nullptr;
    if (!buffers.slots) {
        ly::NotifyRecognitionError(kSignsTextMemory, kSystemsCaptionError, MB_OK | MB_ICONERROR);
        return 0;
    }
    std::memset(static_cast<void*>(buffers.slots), 0, slotCount * sizeof(SignatureSlot));
    buffers.slotCount = static_cast<int>(slotCount);
    if (!AllocateChordBuffers(kNinthChordBufferBytes, kTenthChordBufferBytes)) return 0;

    // Each stave of each system in page order.
    auto forEachStave = [&](auto visit) {
        for (const SystemStaves& system : systems)
            for (int s = system.first; s < system.first + system.count && s < staveCount; ++s) visit(s);
    };
    // The bars of stave S one by one, from the start of its symbol area.
    auto forEachBar = [&](int s, auto visit) {
        for (int a = BarlinesOf(s)->records[0].right;
             a < BarlineList::kRecords && PrepareBarSymbols(a, s) != 0; ++a)
            visit(a);
    };

    // 6. Opening clefs.
    step();
    std::vector<int> clefs(static_cast<std::size_t>(staveCount), 0);
    forEachStave([&](int s) {
        RECT rect{0, 0, 0, 0};
        const int kind = RecognizeClef(&rect, s);
        clefs[static_cast<std::size_t>(s)] = kind;
        if (kind != 0) container.Clefs().AddItem(s, rect, kind);
        // the slot of the system starts keeps each stave's clef and its box for the key stage
        if (s < SignatureSlot::kStaves) {
            buffers.slots[0].clefs[s] = static_cast<std::int16_t>(kind);
            MakeRect16(&buffers.slots[0].keyRecords[s].entries[0], rect.left, rect.top, rect.right,
                       rect.bottom);
        }
    });
    // 7. Key signatures.
    forEachStave([&](int s) {
        KeySignatureParts parts;
        if (RecognizeKeySignature(s, clefs[static_cast<std::size_t>(s)], &parts) != 0)
            container.KeySignatures().AddItemWithParts(s, parts.value, parts.count, parts.parts);
    });
    // 8. Time signatures at the system starts.
    RecognizeTimeSignature(0);
    step();
    if (cancelled()) return 0;

    // 9. The opening barline of every stave of a system ends where the system's signs end (an
    //    end not recorded is kept negative in the slot; its position is its size).
    for (const SystemStaves& system : systems) {
        int end = 0;
        bool any = false;
        for (int s = system.first; s < system.first + system.count && s < staveCount; ++s) {
            const int signsEnd = std::abs(buffers.slots[0].SignsEnd(s));
            end = any ? std::max(end, signsEnd) : signsEnd;
            any = true;
        }
        if (!any) continue;
        for (int s = system.first; s < system.first + system.count && s < staveCount; ++s)
            (*BarlinesOf(s))[1].right = static_cast<std::int16_t>(end);
    }
    for (int i = 0; i < SignStageBuffers::kChordBuffers; ++i) {
        std::memset(buffers.chord[i], 0, buffers.chordBytes[i]);
        auto* header = reinterpret_cast<std::int16_t*>(buffers.chord[i]);
        header[0] = 4;
        header[1] = 4;
    }

    // 10. The note columns of every bar, then clef and key changes along each stave.
    forEachStave([&](int s) {
        forEachBar(s, [&](int) { TraceNoteColumn(s); });
        RecognizeClefChange(s);
        RecognizeKeyChange(s);
    });
    step();
    if (cancelled()) return 0;

    // 11. Time-signature changes at the later barline indexes; a stave's barline there reaches
    //     at least to where they end. A barline the list does not hold is left alone.
    for (int k = 1; k < largest; ++k) {
        RecognizeTimeSignature(k);
        forEachStave([&](int s) {
            const int end = buffers.slots[k].SignsEnd(s);
            if (end <= 0) return;
            BarlineList& list = *BarlinesOf(s);
            const int r = list[0].right + k;
            if (r < 0 || r >= list.Count() || r >= BarlineList::kRecords) return;
            list[r].right = static_cast<std::int16_t>(std::max<int>(list[r].right, end));
        });
    }
    step();
    if (cancelled()) return 0;

    // 12. The bands over each whole stave, and the fret diagrams above it.
    forEachStave([&](int s) {
        PrepareStaveSymbols(s);
        ScanFretDiagrams(s);
    });
    // 13. The areas between the barlines, bounded by the staff lines at both ends.
    BoundBarAreas(builder);
    if (cancelled()) return 0;

    // 14. The signs between the staves.
    builder.ResetCursor(0);
    RecognizeSignCandidates();
    step();
    if (cancelled()) return 0;

    // 15. Stem candidates, multi-measure rests and jump signs bar by bar, then the stave's
    //     parameters and its stem table.
    forEachStave([&](int s) {
        forEachBar(s, [&](int) { container.AnalyzeCandidate(s); });
        forEachBar(s, [&](int a) { container.AnalyzeColumn(s, a); });
        int lastX = 0;
        forEachBar(s, [&](int a) { container.ProcessStaveCandidate(s, a, &lastX); });
        const StaveRecord& record = staves_->staves[s];
        int first = 0, second = 0;
        InitialHeadWidths(record.columns[0].y[4] - record.columns[0].y[0], &first, &second);
        container.SetStaveParams(s, &record, first, second);
        container.SetStave(s, &record);
    });

    // 16. Stems and notes.
    container.CrossStaveStemPass();
    container.TraceStemEnds();
    container.Beams().CollectBeams();
    step();
    if (cancelled()) return 0;
    container.RecognizeNoteHeads();
    container.PostProcessStems();
    container.FindGraceNotes();
    step();
    if (cancelled()) return 0;

    // 17. Marks and signs.
    container.MarkRecognized();
    step();
    if (cancelled()) return 0;
    container.PostProcessSigns();
    step();
    if (cancelled()) return 0;
    container.RecognizeSlursTupletsEndings();
    step();
    if (cancelled()) return 0;

    // 18. Everything located into the page score, the text last.
    container.EmitAll(builder, 0);
    const LocatedSymbols located(container);
    text->EmitAll(&located);
    step();
    return 1;
}

int CPageRecognizer::RecognizeOssias(CScoreBuilder& builder, RecogPageJob& /*job*/, CProgressJob* /*line*/) {
    if (!staves_) return 0;
    // The same buffers as the symbol stages: a stage shared with them writes them alike.
    if (!AllocateChordBuffers(kNinthChordBufferBytes, kTenthChordBufferBytes)) return 0;
    ossiaStaves_.clear();
    // An ossia found above a stave goes into the stave list right above it, so that stave and
    // the ones after it move down by one. Bars the ossia reaches over are not looked at again.
    int inserted = 0;
    for (const SystemStaves& system : WalkSystems(builder))
        for (int k = 0; k < system.count; ++k) {
            int s = system.first + k + inserted;
            if (s >= std::min(staves_->count, kMaxStaves)) break;
            int right = -1;
            for (int a = BarlinesOf(s)->records[0].right;
                 a < BarlineList::kRecords && PrepareBarSymbols(a, s) != 0; ++a) {
                Rect16 rect = symbolWindow_.above;
                if (rect.left < right) continue;
                if (container_->OssiaProfile(s, &rect, &right, true, s) >= 0) {
                    ++inserted;
                    ++s;
                }
            }
        }
    // Each ossia becomes an ossia staff over the stave below it; one the page score cannot take
    // leaves the stave list again, so that the list and the score's staves stay in step.
    if (!ossiaStaves_.empty()) {
        const std::vector<int> ossias = ossiaStaves_;
        int removed = 0;
        for (int o : ossias) {
            const int s = o - removed;
            const CPageLayout* layout = builder.GetPageLayout();
            const int before = layout ? layout->GetStaveCount() : 0;
            if (builder.SeekMeasure(0, s)) builder.AddOssiaStaff(staves_->staves[s], 0);
            if (!layout || layout->GetStaveCount() == before) {
                container_->RemoveOssia(s);
                ++removed;
            }
        }
        builder.NumberStaves();
        builder.SetVerticalSpacing();
    }
    ossiaStaves_.clear();
    FreeSignBuffers();
    return 1;
}
