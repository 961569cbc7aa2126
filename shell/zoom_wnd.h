#pragma once
// The scan view window: one floating tool window, shared by the score views, that shows the part
// of the scanned page around the point of the score under the mouse at 100 %, 50 % or 25 %. It
// draws nothing itself: the score view that used it last paints into it (kEraseMessage and
// kPaintMessage with the device context in wParam and the last refresh's value in lParam).
#include <string>

#include "images/gear.h"
#include "platform/wnd.h"

class CZoomWnd : public CWnd {
public:
    static constexpr int kOwnerSlots = 8;
    // Flags: the zoom byte (1 = 100 %, 2 = 50 %, 4 = 25 %), the scan shown, skip the next
    // refresh, follow the mouse.
    static constexpr int kZoomMask = 0xFF;
    static constexpr int kShowImage = 0x100;
    static constexpr int kSkipRefresh = 0x8000;
    static constexpr int kFollowMouse = 0x10000;
    // Sent to the first live owner.
    static constexpr UINT kEraseMessage = 0x801;
    static constexpr UINT kPaintMessage = 0x802;
    // The score view's commands: the three zooms and show/hide.
    static constexpr UINT kZoomNormalCommand = 285;
    static constexpr UINT kZoom50Command = 286;
    static constexpr UINT kZoom25Command = 287;
    static constexpr UINT kShowHideCommand = 288;
    // Profile entries and the window's size when none is stored.
    static constexpr UINT kFlagsEntry = 296;
    static constexpr UINT kRectEntry = 297;
    static constexpr int kDefaultSize = 256;

    CZoomWnd();
    ~CZoomWnd() override;

    // The program's one window.
    static CZoomWnd& Get();

    // Creates the window (owned by the main window) when it does not exist; true when it does.
    bool EnsureCreated();
    // RECT moved, not resized, into WORK: left when beyond its right edge, up when below its
    // bottom, right when before its left edge, down when above its top.
    static CRect MoveIntoWorkArea(CRect rect, const CRect& work);

    // The owners, most recent first: each answers the number of live owners, counted from the
    // front up to the first empty or destroyed slot; PromoteOwner answers the owner's former
    // index (kOwnerSlots when absent).
    int AddOwner(HWND view);
    int PromoteOwner(HWND view);
    int RemoveOwner(HWND view);
    HWND GetOwnerAt(int index) const { return index >= 0 && index < kOwnerSlots ? m_owners[index] : nullptr; }
    int CountLiveOwners() const;
    // The first owner when it still exists, else null.
    HWND GetFirstLiveOwner() const;

    // Page PAGE (from 1) of the image file PATH into the page object; null forgets the image.
    // True when a new image was loaded.
    bool LoadImage(const char* path, int page);
    // Repaints with the point of the scan to centre (when given) and VALUE; false when skipped
    // or hidden.
    bool Refresh(const CPoint* point, int value, bool erase);

    int GetZoomPercent() const;
    // INDEX 0-3 of the zoom table; -1 for other indexes.
    int SetZoomIndex(int index);
    static int ZoomIndexOfCommand(UINT command);
    int HasZoom(int index) const;

    int GetFlags() const { return m_flags; }
    void SetFlags(int flags) { m_flags = flags; }
    const std::string& GetImagePath() const { return m_imagePath; }
    int GetImagePage() const { return m_imagePage; }
    CGear& GetPage() { return m_page; }
    CPoint GetPoint() const { return m_point; }
    int GetValue() const { return m_value; }
    bool IsShown() const { return m_hWnd && ::IsWindowVisible(m_hWnd); }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnClose() override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    void OnInitMenu(CMenu* menu) override;
    void OnDestroy() override;

private:
    HWND m_owners[kOwnerSlots] = {};
    int m_flags = 0x10102;
    HICON m_icon = nullptr;
    std::string m_imagePath;
    int m_imagePage = 0;
    CGear m_page;
    CPoint m_point{0, 0};
    int m_value = 0;
};
