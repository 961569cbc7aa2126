#pragma once
// The picture of the Drum Set dialog: a percussion staff with its 25 positions (four ledger lines
// below to four above) in the middle, the 47 General MIDI drum sounds (keys 35 to 81) as labels
// in a column on each side, and a line from every position to the label of its sound. Dragging
// from a position to a label (or back) links them, the sound leaving the position it had; a right
// click on a position unlinks it; Shift+click sounds what lies under the pointer.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/gdi.h"

class CMidiInstrument;

// One element that can be clicked: a label or a staff position.
struct CDrumField {
    static constexpr int kLabel = 0;
    static constexpr int kPosition = 1;

    CRect rect;
    int key = 0;    // a label's sound, a position's assigned sound (0 none)
    int index = 0;  // a label's number, a position's place 0..24
    int kind = kPosition;
    CPoint anchor{0, 0};
    CPoint secondAnchor{-1, -1};  // (-1, -1): none

    // The anchors of A and B whose x coordinates lie closest (the first pair found on ties).
    static void FindClosestAnchors(const CDrumField& a, const CDrumField& b, CPoint& atA, CPoint& atB);
};

class CDrumStatic : public CStatic {
public:
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 400;
    static constexpr int kPositions = 25;
    static constexpr int kFirstKey = 35;
    static constexpr int kLastKey = 81;
    static constexpr int kLabels = kLastKey - kFirstKey + 1;
    static constexpr UINT kPicture = 129;
    static constexpr UINT kIncomplete = 125;  // "Drum set is not completed ..."
    static constexpr COLORREF kBackground = RGB(255, 255, 255);
    static constexpr COLORREF kInk = RGB(0, 0, 0);
    static constexpr COLORREF kHighlight = RGB(0, 0, 255);

    CDrumStatic();
    ~CDrumStatic() override;

    // Builds the fields for TABLE (keys of positions 0 to 24); false without the picture.
    bool Init(const std::uint8_t* table);
    void SetKeys(const std::uint8_t* table);
    void SetDefaultKeys();
    const std::array<std::uint8_t, kPositions>& GetKeys() const { return keys_; }
    // True when every position has a sound, or when the user wants to finish anyway.
    bool ConfirmComplete();

    // The fields (for the dialog's tests).
    const std::vector<CDrumField>& GetLabels() const { return labels_; }
    const std::vector<CDrumField>& GetPositions() const { return positions_; }
    // The label of KEY, or null.
    const CDrumField* FindLabel(int key) const;
    bool IsDragging() const { return dragging_; }
    int GetPreviewKey() const { return previewKey_; }

protected:
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnDestroy() override;

private:
    // The field under POINT: labels first, then positions, each from the last; null for none.
    CDrumField* HitTest(CPoint point);
    void Draw(CDC& dc, const CRect& client);
    void Redraw();
    void Drop();
    void CancelDrag();
    // Sounds the key of the field under POINT (stops the sound over nothing).
    void PreviewAt(CPoint point);
    void StopPreview();

    std::array<std::uint8_t, kPositions> keys_{};
    std::vector<CDrumField> labels_;
    std::vector<CDrumField> positions_;
    std::array<int, kLabels> labelOfKey_{};
    CBitmap picture_;
    CRect pictureRect_;
    bool dragging_ = false;
    CDrumField* source_ = nullptr;
    CDrumField* target_ = nullptr;
    int previewKey_ = 0;
    CFont font_;
};
