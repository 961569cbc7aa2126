#pragma once
// The stems of one stave: at most 256 stem records, with the stave's parameters.
#include <cstdint>
#include <memory>
#include <new>

#include "recognition/driver/rect16.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stave_params.h"

class CLocStemTable {
public:
    static constexpr int kStems = 256;

    explicit CLocStemTable(const ILocOwner* owner);
    ~CLocStemTable();
    CLocStemTable(const CLocStemTable&) = delete;
    CLocStemTable& operator=(const CLocStemTable&) = delete;

    CLocStem& GetStem(int i);
    CLocStem& NewStem();
    void RemoveStem(int i);
    void InsertStem(int i, const CLocStem& record);
    void InsertStemOrdered(CLocStem& record);
    bool AnyStemHits(const RECT& rect) const;
    // A stem record for every non-empty rectangle of the stave's candidate list (COUNT
    // rectangles), its beam stubs traced.
    void SetStave(std::int16_t** trackBuffers, const Rect16* candidates, int count);
    // Traces the beam stubs of every stem again; a stem that fails is passed over.
    void TraceAllStemEnds();
    // The note heads of every stem; a stem that fails is passed over.
    void RecognizeAllNoteHeads();

    int Count() const { return count; }
    CStaveParams& Params() { return params; }

    // Room for every record; a record is made when the table first reaches it, so a stave of a
    // few stems touches a few records' memory, not all 256 (the records below Count() always are).
    CLocStem* stems = nullptr;
    std::int32_t count = 0;
    CStaveParams params;

private:
    // Makes the records below N that are not made yet.
    void Ensure(int n);

    struct Room {
        void operator()(CLocStem* p) const { ::operator delete(static_cast<void*>(p)); }
    };
    std::unique_ptr<CLocStem, Room> room_;
    const ILocOwner* owner_;
    int made_ = 0;
};
