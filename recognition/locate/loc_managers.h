#pragma once
// The localisation managers of the symbol kinds a page's stages file, each with its emission and
// marking (the beam manager and the dynamics and pedal kinds have their own files).
#include "recognition/locate/loc_mgr.h"

class CLocContainer;

// Rectangles to be erased as recognised without being emitted (cancelled key accidentals).
class CLocMgrTrash : public CLocMgr {
public:
    void Sort() override {}
    // BOX on STAVE is marked as recognised and never emitted.
    void AddBox(int stave, const RECT& box) { AddSymbolItem(stave, box); }
};

// Fret-diagram frames (key -1), grown by 3 pixels to the right and below when added.
class CLocMgrGuitar : public CLocMgr {
public:
    void Sort() override {}
};

// Filled by no stage.
class CLocMgrText : public CLocMgr {
public:
    void Sort() override {}
};

class CLocMgrGuitarChord : public CLocMgr {
public:
    void EmitItem(int i, CScoreBuilder& builder, int slot) override;
};

// Value: the clef code.
class CLocMgrClef : public CLocMgr {
public:
    void EmitItem(int i, CScoreBuilder& builder, int slot) override;
    // A G clef (code without the mid-bar bit, low four bits 1) is erased a sixth of its height
    // further up and down.
    void MarkItems(CRecognizedMask& mask) override;
};

// Value: non-zero for flats; the parts are the accidentals.
class CLocMgrKeySign : public CLocMgr {
public:
    static constexpr int kSharps = 128;
    static constexpr int kFlats = 32;
    void EmitItem(int i, CScoreBuilder& builder, int slot) override;
    void MarkItems(CRecognizedMask& mask) override;
};

class CLocMgrTimeSign : public CLocMgr {
public:
    void EmitItem(int i, CScoreBuilder& builder, int slot) override;
    void MarkItems(CRecognizedMask& mask) override;
};

class CLocMgrRest : public CLocMgr {
public:
    explicit CLocMgrRest(CLocContainer* container) : container_(container) {}
    // The rest with the augmentation dots to its right and a fermata over or under it, looked
    // for on the page once more (rest_emission.cpp).
    void EmitItem(int i, CScoreBuilder& builder, int slot) override;
    // True, adding nothing, when a rest of the same TYPE intersects RECT; otherwise appends.
    bool AddRestItem(std::int32_t key, const RECT& rect, std::int32_t type);
    // True when both corners of RECT lie in the fermata rectangle of some rest, grown by half its
    // width on either side and half its height above and below (right and bottom excluded).
    bool InFermataArea(const RECT& rect) const;
    CLocContainer* Container() const { return container_; }

private:
    CLocContainer* container_;
};

// Barlines and the strokes beside them, inserted in key and left order.
class CLocMgrBarline : public CLocMgr {};

// Character 'S' (segno) or 'C' (coda).
class CLocMgrJumps : public CLocMgr {
public:
    static constexpr int kSegno = 6;
    static constexpr int kCoda = 8;
    void EmitItem(int i, CScoreBuilder& builder, int slot) override;
};

// Value: the number of bars.
class CLocMgrMultiMeasureRests : public CLocMgr {
public:
    void EmitItem(int i, CScoreBuilder& builder, int slot) override;
};

// Value: the head's step offset.
class CLocMgrGraceNotes : public CLocMgr {
public:
    void EmitItem(int i, CScoreBuilder& builder, int slot) override;
};

// Filled by no stage.
class CLocMgrOssia : public CLocMgr {};
