// The page's stemless notes: whole-note heads filed by x per stave, then completed and put into
// the stem tables.
#include "recognition/locate/stemless_notes.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/driver/ink_probe.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "recognition/stems/stem_table.h"
#include "recognition/stems/whole_note_recognizer.h"
#include "recognition/symbols/loc_exc.h"

namespace {

bool Holds(const CLocStem& stem, int step) {
    for (int i = 0; i < stem.noteCount; ++i)
        if (stem.notes[i].step == step) return true;
    return false;
}

bool Meet(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A head of a stem already in TABLE meets one of STEM's heads, or stands on its step no more than
// REACH beside it (the rest of a head read narrower than its ink): the note is there already.
bool OnRecognisedHead(const CLocStemTable& table, const CLocStem& stem, int reach) {
    for (int k = 0; k < table.count; ++k) {
        const CLocStem& other = table.stems[k];
        if (other.whole) continue;
        for (int i = 0; i < other.noteCount; ++i)
            for (int j = 0; j < stem.noteCount; ++j) {
                const CLocNote &read = other.notes[i], &head = stem.notes[j];
                if (Meet(read.head, head.head)) return true;
                if (read.step == head.step && read.head.left < head.head.right + reach &&
                    head.head.left - reach < read.head.right)
                    return true;
            }
    }
    return false;
}

// A long vertical stroke touches one of STEM's heads: the head hangs on a stem the stem pass did
// not read whole, and is no whole note. The stroke reaches one and a half spaces beyond the
// head's top or bottom, and its row run through the head's middle half meets the head. A stem
// read with filled heads alone is another voice's, passing a whole note.
bool OnStemStroke(const CInkProbe& page, const CLocStemTable& table, const CLocStem& stem, int space) {
    const int reach = std::max(1, space / 2), beyond = 3 * space / 2;
    auto otherVoice = [&](int x, int y) {
        for (int k = 0; k < table.count; ++k) {
            const CLocStem& read = table.stems[k];
            if (read.whole || read.noteCount == 0 || x < read.stem.left - 2 || x >= read.stem.right + 2 ||
                y < read.stem.top || y >= read.stem.bottom)
                continue;
            bool filled = true;
            for (int i = 0; i < read.noteCount; ++i) filled = filled && read.notes[i].filled;
            if (filled) return true;
        }
        return false;
    };
    for (int j = 0; j < stem.noteCount; ++j) {
        const RECT& head = stem.notes[j].head;
        const int h = head.bottom - head.top;
        for (int y = head.top + h / 4; y < head.bottom - h / 4; ++y)
            for (int x = head.left - reach; x < head.right + reach; ++x) {
                const InkRun column = page.ColumnRunAt(x, y);
                if (!column.ink || (head.top - column.start < beyond && column.end - head.bottom < beyond))
                    continue;
                const InkRun row = page.RowRunAt(x, y);
                if (row.start < head.right && head.left < row.end && !otherVoice(x, y)) return true;
            }
    }
    return false;
}

// RECT starts before the end of the stave's opening clef (its leftmost one), where no note
// stands: a bar number printed there is no whole note.
bool BeforeOpeningClef(CLocContainer& container, int stave, const RECT& rect) {
    const TLocMgrData* opening = nullptr;
    CLocMgrClef& clefs = container.Clefs();
    for (int i = 0; i < clefs.GetCount(); ++i) {
        const TLocMgrData* clef = clefs.GetItem(i);
        if (clef->key == stave && (!opening || clef->rect.left < opening->rect.left)) opening = clef;
    }
    return opening && rect.left < opening->rect.right;
}

}  // namespace

CStemlessNoteList::CStemlessNoteList(CLocContainer* container, int staves)
    : lists_(static_cast<std::size_t>(std::max(0, staves))), container_(container) {}

CStemlessNoteList::~CStemlessNoteList() = default;

int CStemlessNoteList::CountLines(int step, const RECT& rect, int stave) {
    if (step >= 128 && step <= 136) return 0;
    const StaveList* staves = container_->Staves();
    if (!staves || stave < 0 || stave >= staves->count) return 0;
    return CountHeadLedgerLines(*container_, container_->GetStaveStems(stave)->Params(),
                                staves->staves[stave], rect, step);
}

bool CStemlessNoteList::AddHeads(int stave, const CWholeNoteRecognizer& recogniser) {
    const int n = recogniser.GetCount();
    if (n <= 0 || stave < 0 || stave >= StaveCount()) return false;
    auto& list = lists_[static_cast<std::size_t>(stave)];
    const RECT& first = recogniser.Head(0);
    const int x = (first.left + first.right) / 2, width = first.right - first.left;
    // the record of the same x takes the heads it does not hold yet
    for (auto& record : list) {
        const int cx = (record->bounds.left + record->bounds.right) / 2;
        if (std::abs(cx - x) >= 2 * width) continue;
        for (int i = 0; i < n; ++i) {
            const int step = recogniser.Code(i);
            if (Holds(*record, step) || record->noteCount >= CLocStem::kNotes) continue;
            record->AddWholeHead(step, recogniser.Head(i));
            record->ledgerCount =
                std::max<int>(record->ledgerCount, CountLines(step, recogniser.Head(i), stave));
            if (IsEmptyLocRect(record->ledgerRect)) record->ledgerRect = recogniser.Head(i);
        }
        return true;
    }
    auto record = std::make_unique<CLocStem>();
    record->Reset(container_);
    int highest = -1;
    for (int i = 0; i < n && i < CLocStem::kNotes; ++i) {
        const int step = recogniser.Code(i);
        if (Holds(*record, step)) continue;
        record->AddWholeHead(step, recogniser.Head(i));
        if (step >= highest) {
            highest = step;
            record->ledgerCount = CountLines(step, recogniser.Head(i), stave);
        }
        record->ledgerRect = recogniser.Head(i);
    }
    list.push_back(std::move(record));
    return true;
}

void CStemlessNoteList::DropCloseSeconds(CLocStem& stem) {
    for (bool again = true; again;) {
        again = false;
        for (int i = 0; i < stem.noteCount && !again; ++i)
            for (int j = 0; j < stem.noteCount && !again; ++j) {
                const CLocNote &a = stem.notes[i], &b = stem.notes[j];
                if (i == j || a.step - b.step != 1) continue;
                const int width = a.head.right - a.head.left;
                if (4 * std::abs(a.head.left - b.head.left) >= width) continue;
                // the one on a line goes
                stem.RemoveNote(a.step % 2 == 0 ? i : j);
                again = true;
            }
    }
    stem.UpdateBounds(true);
}

void CStemlessNoteList::InsertIntoTable(int stave, const CLocStem& stem) {
    try {
        CLocStemTable* table = container_->GetStaveStems(stave);
        int at = 0;
        while (at < table->count && table->stems[at].stem.left >= stem.stem.left) ++at;
        table->InsertStem(at, stem);
        container_->Beams().ShiftStems(stave, at, 0);
    } catch (CLocExc* e) {
        delete e;  // the record is dropped
    } catch (CLocExc_BadNum* e) {
        delete e;
    }
}

void CStemlessNoteList::Finish() {
    // the page as it was before the recognised symbols were erased
    const bool swapped = container_->HasSavedPageBitmap();
    if (swapped) {
        container_->SwapPageBitmap();
        container_->Mask().BuildLocalRunImages();
    }
    const StaveList* staves = container_->Staves();
    CPageRecognizer* page = container_->Recognizer();
    const CInkProbe probe(*container_->Rle());
    for (int s = 0; s < StaveCount(); ++s) {
        if (lists_[static_cast<std::size_t>(s)].empty() || !staves || s >= staves->count) continue;
        try {
            CLocStemTable* table = container_->GetStaveStems(s);
            CStaveParams& params = table->Params();
            const int space = staves->staves[s].spacing;
            for (auto& record : lists_[static_cast<std::size_t>(s)]) {
                DropCloseSeconds(*record);
                RECT bounds = record->bounds;
                if (record->noteCount == 0 || container_->IsClaimed(&bounds)) continue;
                bounds = record->bounds;
                if (container_->FindClefAt(&bounds) || BeforeOpeningClef(*container_, s, record->bounds))
                    continue;
                // heads the stem pass has read already are not read twice
                if (OnRecognisedHead(*table, *record, std::max(1, space / 4))) continue;
                if (OnStemStroke(probe, *table, *record, space)) continue;
                record->SortNotes();
                record->FindSideSymbols(params, 0);
                // dots: up to three, each window starting after the dot before
                if (page) {
                    const RECT& b = record->bounds;
                    Rect16 area;
                    MakeRect16(&area, b.right + static_cast<int>(0.3 * space),
                               b.top - static_cast<int>(0.3 * space), b.right + static_cast<int>(1.2 * space),
                               b.bottom);
                    int dots = 0;
                    while (dots < 3 && !IsRectEmpty16(area)) {
                        Rect16 dot;
                        if (!page->FindDot(area, params.GetTrackBuffer(4), params.GetTrackBuffer(5),
                                           static_cast<int>(0.2 * space), static_cast<int>(0.7 * space), 0,
                                           &dot))
                            break;
                        ++dots;
                        record->dotsRight = dot.right;
                        area.left = dot.right;
                        area.right = static_cast<std::int16_t>(dot.right + static_cast<int>(1.2 * space));
                    }
                    record->dotCount = dots;
                }
                record->UpdateBounds(true);
                InsertIntoTable(s, *record);
            }
        } catch (CLocExc* e) {
            delete e;  // the rest of this stave's list
        } catch (CLocExc_BadNum* e) {
            delete e;
        }
    }
    if (swapped) {
        container_->SwapPageBitmap();
        container_->Mask().BuildLocalRunImages();
    }
    // the new stems meet their neighbours
    container_->StemPairPass();
}
