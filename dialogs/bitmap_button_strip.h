#pragma once
// A static control that shows a picture and turns rectangles of it into push buttons: the
// mouse presses and releases them (a release over the pressed one sends WM_NOTIFY with the
// button's command as the code), keys press them through PressKey, and one note-value button
// stays drawn pressed as the chosen one.
#include <cstdint>
#include <vector>

#include "platform/controls.h"
#include "platform/gdi.h"

class CBtnBmpStatic : public CStatic {
public:
    struct CBtnData {
        std::int32_t left, top, right, bottom;  // picture pixels
        std::int32_t command;
        std::int32_t key;   // virtual-key code
        std::int32_t ctrl;  // 1: the key counts only with Ctrl held
    };
    // Buttons 0-12 are note values: pressing one makes it the chosen one.
    static constexpr int kLastNoteValue = 12;
    static constexpr int kFirstChosen = 10;

    CBtnBmpStatic() = default;
    ~CBtnBmpStatic() override;

    void AddButton(int left, int top, int right, int bottom, int command, int key, int ctrl);
    // Loads bitmap ID of the program's resources; FALSE when there is none.
    BOOL LoadPicture(UINT id);
    // The first button whose rectangle holds (X, Y), else -1.
    int HitTest(int x, int y) const;
    // The first button of KEY and CTRL, else -1.
    int FindButton(int key, int ctrl) const;
    // A key of the keyboard went down (DOWN) or up: its button is drawn pressed while it is
    // down, and a note value becomes the chosen one.
    void PressKey(int key, int ctrl, BOOL down);

    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    const CBtnData& GetButton(int index) const { return m_buttons[static_cast<size_t>(index)]; }
    CBitmap& GetPicture() { return m_picture; }
    int GetPictureWidth() const { return m_nWidth; }
    int GetPictureHeight() const { return m_nHeight; }
    int GetChosen() const { return m_nChosen; }
    int GetMousePressed() const { return m_nMousePressed; }
    int GetKeyPressed() const { return m_nKeyPressed; }
    int GetHover() const { return m_nHover; }
    BOOL IsPressedInside() const { return m_bPressedInside; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnCaptureChanged(CWnd* wnd) override;
    void OnDestroy() override;

private:
    static bool IsNoteValue(int index) { return index >= 0 && index <= kLastNoteValue; }
    void Repaint();
    void Capture();
    void Release();
    // Draws the picture and the buttons' frames onto DC.
    void Draw(CDC& dc);
    void DrawFrame(CDC& dc, int index, bool pressed);
    void DeleteBuffer();

    std::vector<CBtnData> m_buttons;
    CBitmap m_picture;
    int m_nWidth = 0;
    int m_nHeight = 0;
    BOOL m_bPressedInside = FALSE;
    int m_nMousePressed = -1;
    int m_nHover = -1;
    int m_nKeyPressed = -1;
    int m_nChosen = kFirstChosen;
    BOOL m_bBufferReady = FALSE;
    CDC m_memDC;
    CBitmap m_buffer;
    CBitmap* m_pOldBuffer = nullptr;
    BOOL m_bCaptured = FALSE;
};
