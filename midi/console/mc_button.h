#pragma once
// The playback console's bitmap buttons: a push button with three display states (images 0 to
// 2), each with a normal, pressed, disabled and hover picture, and a check box built on it.
#include "platform/controls.h"
#include "platform/gdi.h"

class CMCButton : public CButton {
    DECLARE_DYNAMIC(CMCButton)
public:
    enum Set { kNormal, kPressed, kDisabled, kHover, kSets };

    CMCButton() = default;

    // Pictures through the cache (zero: none); true when every one asked for loaded.
    BOOL SetBitmaps(UINT normal0, UINT pressed0, UINT normal1 = 0, UINT pressed1 = 0, UINT normal2 = 0,
                    UINT pressed2 = 0);
    BOOL SetDisabledBitmaps(UINT d0, UINT d1 = 0, UINT d2 = 0);
    BOOL SetHoverBitmaps(UINT h0, UINT h1 = 0, UINT h2 = 0);
    BOOL SetMaskBitmap(UINT id);
    // Drawing with the mask (the default) or with magenta as the transparent colour.
    void SetMaskedDrawing(bool masked) { m_bMasked = masked; }
    // Display state 0, 1 or 2; repaints when it changes.
    void SetImage(int image);
    int GetImage() const { return m_nImage; }
    bool IsHovering() const { return m_bHover; }

    BOOL SubclassDlgButton(UINT id, CWnd* parent);
    BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The union of the sizes of every picture loaded.
    CSize GetBitmapExtent() const;
    // The picture drawn for the item state STATE (ODS_SELECTED ...) and its size.
    virtual CBitmap* ChooseBitmap(UINT state, CSize* size) const;

    void DrawItem(LPDRAWITEMSTRUCT dis) override;

protected:
    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void DrawPicture(CDC& dc, const CRect& to, CBitmap* picture, CSize size) const;
    BOOL Load(Set set, int image, UINT id);

    CBitmap* m_bitmaps[kSets][3] = {};
    CSize m_sizes[kSets][3];
    CBitmap* m_pMask = nullptr;
    CSize m_szMask;
    int m_nImage = 0;
    bool m_bHover = false;
    bool m_bMasked = true;
};

class CMCCheckBox : public CMCButton {
    DECLARE_DYNAMIC(CMCCheckBox)
public:
    bool IsChecked() const { return m_bChecked; }
    // Sets the state; repaints when it changed.
    void SetChecked(bool checked);
    CBitmap* ChooseBitmap(UINT state, CSize* size) const override;

protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    bool m_bChecked = false;
};
