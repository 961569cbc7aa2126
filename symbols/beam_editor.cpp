// The beams as the measure's and the staff's beaming passes reach them.
#include <memory>
#include <vector>

#include "operations/edit_transaction.h"
#include "score/staff.h"
#include "score/symbol_seams.h"
#include "symbols/beam.h"
#include "symbols/long_ops.h"
#include "symbols/register.h"
#include "symbols/stem.h"

namespace ly {

namespace {

// The const_cast lets the const queries and the changing calls share one helper. Null, or data
// that is not a beam, comes back as null, so callers test the result before using it.
CBeamChunkData* AsBeam(const ILongChunkData* data) {
    return dynamic_cast<CBeamChunkData*>(const_cast<ILongChunkData*>(data));
}

CStemChunk* AsStem(IDurationChunk* chunk) { return dynamic_cast<CStemChunk*>(chunk); }

class BeamEditor : public IBeamEditor {
public:
    ILongChunkData* CreateBeam(CEditTransaction& transaction, CStaff* staff) override {
        return staff ? CreateBeamData(transaction, staff) : nullptr;
    }
    // Both casts must succeed; a rest or a long chunk of another kind leaves the transaction
    // untouched.
    void AddStem(CEditTransaction& transaction, ILongChunkData* beam, IDurationChunk* stem) override {
        CBeamChunkData* data = AsBeam(beam);
        CStemChunk* chord = AsStem(stem);
        if (data && chord) AssociateWithLongChunk(transaction, data, chord);
    }
    void RemoveStem(CEditTransaction& transaction, ILongChunkData* beam, IDurationChunk* stem) override {
        CBeamChunkData* data = AsBeam(beam);
        CStemChunk* chord = AsStem(stem);
        if (!data || !chord) return;
        // With an undo list the removal becomes an operation that can be taken back; without one
        // the link between beam and stem is cut directly.
        if (transaction.HasUndoList())
            transaction.Add(std::make_unique<COpLongChunkDeassociate>(data, chord));
        else
            DeassociateLongChunkAnchor(data, chord);
    }
    void AutoPosition(CEditTransaction& transaction, ILongChunkData* beam) override {
        if (CBeamChunkData* data = AsBeam(beam)) data->AutoPosition(transaction);
    }
    // The stems are copied into a vector of their own, so a caller can add or remove stems while
    // walking the result. It is empty when the data is not a beam.
    std::vector<IDurationChunk*> GetStems(const ILongChunkData* beam) const override {
        std::vector<IDurationChunk*> stems;
        if (const CBeamChunkData* data = AsBeam(beam))
            for (CStemChunk* stem : data->GetStems()) stems.push_back(stem);
        return stems;
    }
    // Reads the flagged state of the beam data; data that is not a beam counts as unprotected.
    bool IsProtected(const ILongChunkData* beam) const override {
        const CBeamChunkData* data = AsBeam(beam);
        return data && data->IsFlagged();
    }
    ILongChunkData* GetPieceBeam(const CMeasureChunk* piece) const override {
        auto* drawn = dynamic_cast<const CBeamChunk*>(piece);
        return drawn ? drawn->GetBeam() : nullptr;
    }
};

}  // namespace

// The editor has no fields, so one static instance serves all callers. It is built on the first
// call, and callers must not delete it.
IBeamEditor* GetBeamEditor() {
    static BeamEditor editor;
    return &editor;
}

}  // namespace ly
