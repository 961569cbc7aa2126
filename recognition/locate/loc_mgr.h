#pragma once
// A localisation manager: the symbols of one kind located on a page, each an item with the
// page-wide stave number as its key and its rectangle in page pixels. After the stages ran, the
// container sorts every manager (by stave, and within a stave from right to left), emits its items
// through the score builder and marks their pixels as recognised. Subclasses differ in their item
// record, their emission and their marking.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/geometry.h"
#include "recognition/driver/rect16.h"
#include "score/guitar_chord_data.h"

class CRecognizedMask;
class CScoreBuilder;

// An item: the key (the page-wide stave number; -1 for guitar frames) and the rectangle.
struct TLocMgrData {
    TLocMgrData(std::int32_t key, const RECT& rect) : key(key), rect(rect) {}
    virtual ~TLocMgrData() = default;
    std::int32_t key;
    RECT rect;
};

// An item with a value (a clef code, a grace step, a rest count...).
struct TLocMgrValueData : TLocMgrData {
    TLocMgrValueData(std::int32_t key, const RECT& rect, std::int32_t value)
        : TLocMgrData(key, rect), value(value) {}
    std::int32_t value;
};

// An item with a character code.
struct TLocMgrCharData : TLocMgrData {
    TLocMgrCharData(std::int32_t key, const RECT& rect, char character)
        : TLocMgrData(key, rect), character(character) {}
    char character;
};

// A rest: its type and the fermata found over it (empty when none).
struct TLocMgrRestData : TLocMgrData {
    TLocMgrRestData(std::int32_t key, const RECT& rect, std::int32_t type)
        : TLocMgrData(key, rect), type(type) {}
    std::int32_t type;
    RECT fermata{0, 0, 0, 0};
};

// A fret diagram's chord record.
struct TLocMgrChordData : TLocMgrData {
    TLocMgrChordData(std::int32_t key, const RECT& rect, const CGuitarChunkData& chord)
        : TLocMgrData(key, rect), chord(chord) {}
    CGuitarChunkData chord;
};

// A key signature: its bounding rectangle, value and up to eight accidentals' rectangles.
struct TLocMgrPartsData : TLocMgrData {
    static constexpr int kMaxParts = 8;
    TLocMgrPartsData(std::int32_t key, const RECT& rect, std::int32_t value)
        : TLocMgrData(key, rect), value(value) {}
    std::int32_t value;
    std::int32_t partCount = 0;
    RECT parts[kMaxParts] = {};
};

// A time signature over the staves of a system: its bounding rectangle, the two values and a
// rectangle per stave (at most 100).
struct TLocMgrTimeData : TLocMgrData {
    static constexpr int kMaxParts = 100;
    TLocMgrTimeData(std::int32_t key, const RECT& rect, std::int32_t first, std::int32_t second)
        : TLocMgrData(key, rect), first(first), second(second) {}
    std::int32_t first, second;
    std::int32_t partCount = 0;
    RECT parts[kMaxParts] = {};
};

class CLocMgr {
public:
    CLocMgr() = default;
    virtual ~CLocMgr() = default;
    CLocMgr(const CLocMgr&) = delete;
    CLocMgr& operator=(const CLocMgr&) = delete;

    // -1 when item I sorts before item J: a smaller key, or the same key and a greater left edge
    // (within a stave the items run from right to left); 1 otherwise, 0 when key and left are
    // equal. An index outside the items throws std::invalid_argument, as do SwapItems and
    // EmitItem.
    virtual int CompareItems(int i, int j) const;
    virtual void SwapItems(int i, int j);
    virtual int GetCount() const { return static_cast<int>(items_.size()); }
    // Emits item I at the stave cursor SLOT of BUILDER holds; the base emits nothing.
    virtual void EmitItem(int i, CScoreBuilder& builder, int slot);
    // Deletes every item.
    virtual void Clear() { items_.clear(); }
    virtual void Sort() { SelectionSort(); }
    // Sorts, then emits every item, moving the cursor to each new key's stave first.
    virtual void EmitAll(CScoreBuilder& builder, int slot);
    // Erases every item's rectangle from the page through the mask.
    virtual void MarkItems(CRecognizedMask& mask);

    void SelectionSort();

    // Item creation: each appends at the end unless said otherwise.
    void AddItem(std::int32_t key, const RECT& rect, std::int32_t value);
    void AddCharItem(std::int32_t key, const RECT& rect, char character);
    void AddSymbolItem(std::int32_t key, const RECT& rect);
    // True, adding nothing, when an item's rectangle intersects RECT; otherwise appends.
    bool AddItemUnlessOverlapping(std::int32_t key, const RECT& rect, std::int32_t value);
    void AddChordItem(std::int32_t key, const RECT& rect, const CGuitarChunkData& chord);
    // The first min(COUNT, 8) of PARTS, the bounding rectangle their union (PARTS[0] when COUNT is
    // 0 or less).
    void AddItemWithParts(std::int32_t key, std::int32_t value, int count, const Rect16* parts);
    // With NEWITEM clear and an item present, RECT joins the last item when its values are the
    // same (one more part, up to 100) and is dropped when they differ; otherwise a new item.
    void AddTimeSignatureItem(bool newItem, std::int32_t key, const RECT& rect, std::int32_t first,
                              std::int32_t second);
    // Inserts a rectangle item keeping the items ordered by key, then left edge, both ascending;
    // an equal key and left edge goes before the item already there.
    void InsertSorted(std::int32_t key, const RECT& rect);

    // Item INDEX; throws CLocExc_BadNum outside the items.
    TLocMgrData* GetItem(int index) const;
    // Takes item INDEX out of the array (later ones move down) and hands it to the caller;
    // throws CLocExc_BadNum outside the items.
    std::unique_ptr<TLocMgrData> RemoveItem(int index);
    // The first item whose rectangle meets RECT, edges included: RECT becomes its rectangle, true.
    bool FindOverlapping(RECT* rect) const;
    // True when an item of KEY contains RECT, edges included.
    bool HasItemContaining(const RECT& rect, std::int32_t key) const;

protected:
    // Throws std::invalid_argument unless I indexes an item.
    void CheckIndex(int i) const;
    void Append(std::unique_ptr<TLocMgrData> item) { items_.push_back(std::move(item)); }
    const std::vector<std::unique_ptr<TLocMgrData>>& Items() const { return items_; }
    // Whether two rectangles share a pixel, edges included.
    static bool Meets(const RECT& a, const RECT& b);

private:
    std::vector<std::unique_ptr<TLocMgrData>> items_;
};
