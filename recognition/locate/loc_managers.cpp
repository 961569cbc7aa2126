// The emission and marking of the managers of single symbol kinds.
#include "recognition/locate/loc_managers.h"

#include <algorithm>
#include <memory>

#include "recognition/builder/score_builder.h"
#include "recognition/symbols/recognized_mask.h"

namespace {

// Turns stored items into score builder calls and into marks on the recognised-pixel mask. Each
// emitter checks its index, casts the item to the data type its manager files and passes rectangle
// and values on; an item of another type casts to null and is skipped. Marking works from the same
// items, either by rectangle or part by part. The rest manager also refuses duplicates and answers
// fermata queries.
template <class Data>
const Data* ItemAs(const CLocMgr& manager, int i) {
    return dynamic_cast<const Data*>(manager.GetItem(i));
}

// Marking each part by itself leaves the space between parts unmarked. The array must hold at
// least COUNT rectangles.
void MarkParts(CRecognizedMask& mask, const RECT* parts, int count) {
    for (int i = 0; i < count; ++i)
        mask.MarkRect(parts[i].left, parts[i].top, parts[i].right, parts[i].bottom);
}

}  // namespace

void CLocMgrGuitarChord::EmitItem(int i, CScoreBuilder& builder, int slot) {
    CheckIndex(i);
    if (const auto* item = ItemAs<TLocMgrChordData>(*this, i))
        builder.AddGuitarChord(slot, item->rect, item->chord, false, nullptr);
}

void CLocMgrClef::EmitItem(int i, CScoreBuilder& builder, int slot) {
    CheckIndex(i);
    if (const auto* item = ItemAs<TLocMgrValueData>(*this, i)) builder.AddClef(slot, item->rect, item->value);
}

void CLocMgrClef::MarkItems(CRecognizedMask& mask) {
    for (int i = 0; i < GetCount(); ++i) {
        const auto* item = ItemAs<TLocMgrValueData>(*this, i);
        if (!item) continue;
        // A copy, so growing it for the mask leaves the stored rectangle, which EmitItem uses, as
        // it was.
        RECT r = item->rect;
        // an opening G clef, with or without its octave mark
        const int kind = item->value & 0x0F;
        // Code 0x06 is grown; 0x86 has the high bit set and is marked at its plain size.
        if ((item->value & 0x80) == 0 && (kind == 1 || kind == 6 || kind == 7)) {
            // A clef from 100 to 160 grows by 10 and is marked from 90 to 170.
            const LONG grow = (r.bottom - r.top) / 6;
            r.top -= grow;
            r.bottom += grow;
        }
        mask.MarkRect(r.left, r.top, r.right, r.bottom);
    }
}

// An item with three parts and value 0 goes out as three accidentals with kSharps.
void CLocMgrKeySign::EmitItem(int i, CScoreBuilder& builder, int slot) {
    CheckIndex(i);
    // The accidentals are counted by the parts; the value tells flats from sharps.
    if (const auto* item = ItemAs<TLocMgrPartsData>(*this, i))
        builder.AddKeySignature(slot, item->rect, item->partCount, item->value != 0 ? kFlats : kSharps);
}

void CLocMgrKeySign::MarkItems(CRecognizedMask& mask) {
    for (int i = 0; i < GetCount(); ++i)
        if (const auto* item = ItemAs<TLocMgrPartsData>(*this, i))
            MarkParts(mask, item->parts, item->partCount);
}

void CLocMgrTimeSign::EmitItem(int i, CScoreBuilder& builder, int slot) {
    CheckIndex(i);
    if (const auto* item = ItemAs<TLocMgrTimeData>(*this, i))
        builder.AddTimeSignature(slot, item->rect, item->first, item->second);
}

// Emission uses the item's whole rectangle, marking only its parts.
void CLocMgrTimeSign::MarkItems(CRecognizedMask& mask) {
    for (int i = 0; i < GetCount(); ++i)
        if (const auto* item = ItemAs<TLocMgrTimeData>(*this, i))
            MarkParts(mask, item->parts, item->partCount);
}

// The first overlapping rest of the same type stays as filed and its rectangle is not widened.
// Overlapping rests of different types are both kept.
bool CLocMgrRest::AddRestItem(std::int32_t key, const RECT& rect, std::int32_t type) {
    for (int i = 0; i < GetCount(); ++i) {
        const auto* item = ItemAs<TLocMgrRestData>(*this, i);
        if (!item || item->type != type) continue;
        const RECT& r = item->rect;
        // Strict comparison: spans 10 to 20 and 20 to 30 only touch, so the second rest is still
        // added.
        if (std::max(r.left, rect.left) < std::min(r.right, rect.right) &&
            std::max(r.top, rect.top) < std::min(r.bottom, rect.bottom))
            return true;
    }
    Append(std::make_unique<TLocMgrRestData>(key, rect, type));
    return false;
}

bool CLocMgrRest::InFermataArea(const RECT& rect) const {
    for (int i = 0; i < GetCount(); ++i) {
        const auto* item = ItemAs<TLocMgrRestData>(*this, i);
        if (!item) continue;
        const RECT& f = item->fermata;
        // An empty rectangle means this rest has no fermata area to test; growing it could not
        // give it one.
        if (f.left >= f.right || f.top >= f.bottom) continue;
        // A fermata spanning 100 to 140 and 50 to 70 grows to 80 to 160 and 40 to 80.
        const LONG w = (f.right - f.left) / 2, h = (f.bottom - f.top) / 2;
        const RECT grown{f.left - w, f.top - h, f.right + w, f.bottom + h};
        auto inside = [&](LONG x, LONG y) {
            return x >= grown.left && x < grown.right && y >= grown.top && y < grown.bottom;
        };
        // Two opposite corners are enough, since the grown area is itself an upright rectangle.
        if (inside(rect.left, rect.top) && inside(rect.right, rect.bottom)) return true;
    }
    return false;
}

void CLocMgrJumps::EmitItem(int i, CScoreBuilder& builder, int slot) {
    CheckIndex(i);
    const auto* item = ItemAs<TLocMgrCharData>(*this, i);
    if (!item) return;
    // Characters other than 'S' and 'C' emit nothing.
    if (item->character == 'S')
        builder.AddJump(slot, item->rect, kSegno);
    else if (item->character == 'C')
        builder.AddJump(slot, item->rect, kCoda);
}

void CLocMgrMultiMeasureRests::EmitItem(int i, CScoreBuilder& builder, int slot) {
    CheckIndex(i);
    if (const auto* item = ItemAs<TLocMgrValueData>(*this, i))
        builder.AddMultiMeasureRest(slot, item->rect, item->value);
}

// Only emission is special to this kind; marking is left to the base class, unlike for clefs, key
// signatures and time signatures.
void CLocMgrGraceNotes::EmitItem(int i, CScoreBuilder& builder, int slot) {
    CheckIndex(i);
    if (const auto* item = ItemAs<TLocMgrValueData>(*this, i))
        builder.AddGraceNote(slot, item->rect, item->value);
}
