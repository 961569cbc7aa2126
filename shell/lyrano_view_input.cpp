// The page view's mouse and keyboard: ruler presses, the hand tool, the context menu, the
// temporary nudge on Shift, the view's keys, mirrored scrolling of the two panes, and the rest
// handed to the score editor.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editing/palette_set.h"
#include "midi/model/midi.h"
#include "midi/performance/player.h"
#include "operations/edit_transaction.h"
#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "score/part.h"
#include "score/score.h"
#include "score/textstyle.h"
#include "shell/lyrano_doc.h"
#include "shell/lyrano_view.h"
#include "shell/main_frame.h"

namespace {
constexpr UINT kContextMenu = 22502;
constexpr int kTextTool = 16529;
// The edit commands that keep their accelerators while a text is typed.
constexpr UINT kEditFind = 57636;
constexpr UINT kEditPasteLink = 57638;
// Also the upper end of the command range that PreTranslateMessage lets through.
constexpr UINT kEditPasteReplace = 57639;

// The keys of the view's commands, by index.
constexpr char kKeyString[] = "123456789ABCDFGHILOPRSTUVXYZ";
// Runs parallel to kKeyString, so an entry's position is its key: '1' at index 0 gives 16401, and
// 'A' at index 9 gives 32850. Adding a key means inserting at the same index in both. Letters
// absent from the string, such as E and W, have no command here.
constexpr UINT kPlainCommands[] = {16401, 16402, 16403, 16404, 16405, 16406, 16407, 16408, 16400, 32850,
                                   32776, 32845, 32848, 63547, 32900, 32936, 16456, 63502, 32855, 16510,
                                   16425, 32837, 16499, 32853, 32849, 32878, 32901, 32879};
// Shorter than the plain table, because with Shift just the digits 1 to 6 have commands.
constexpr UINT kShiftCommands[] = {16423, 16424, 16425, 16426, 16427, 16428};
// With Ctrl, the digits 1 to 3.
constexpr UINT kCtrlCommands[] = {16420, 16418, 16416};
// The subtraction leaves out the string's closing zero. Without this check, a key added to one
// side alone would shift the commands of the keys after it.
static_assert(sizeof(kPlainCommands) / sizeof(UINT) == sizeof(kKeyString) - 1);

// The high bit tells whether the key is down; the low bit is the toggle state and is masked off.
bool KeyDown(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

// The palette a function key shows.
UINT PaletteOfKey(UINT key) {
    // F6 and F9 show the same palette. Zero means no palette, which can't happen for the keys
    // OnKeyDown sends here, F2 to F9.
    switch (key) {
        case VK_F2:
            return 16384;
        case VK_F3:
            return 16387;
        case VK_F4:
            return 16386;
        case VK_F5:
            return 16385;
        case VK_F6:
        case VK_F9:
            return 16389;
        case VK_F7:
            return 16390;
        case VK_F8:
            return 16388;
        default:
            return 0;
    }
}

// The index of KEY in the key string, or of a numeric-pad digit; -1 for none.
int KeyIndex(UINT key) {
    // Numeric-pad digits share the indexes of the ordinary ones: pad 5 gives 4, just as '5' does
    // in the key string.
    if (key >= static_cast<UINT>(VK_NUMPAD1) && key <= static_cast<UINT>(VK_NUMPAD9))
        return static_cast<int>(key - VK_NUMPAD1);
    // Works because the virtual-key codes of digits and letters equal their upper-case characters.
    const char low = static_cast<char>(key & 0xFF);
    // strchr would find the string's closing zero for a zero character and return an index past
    // the last key.
    if (low == 0) return -1;
    const char* found = std::strchr(kKeyString, low);
    return found ? static_cast<int>(found - kKeyString) : -1;
}
}  // namespace

// Looks up the command for a key index: column 0 is the plain key, 1 with Shift, 2 with Ctrl. Zero
// means no command. The bounds test is needed because the tables differ in length: '7' has index
// 6, which is valid in the plain table but past the end of the six Shift entries.
UINT CLyrano4View::KeyCommand(int index, int column) {
    if (index < 0) return 0;
    const auto at = static_cast<std::size_t>(index);
    switch (column) {
        case 0:
            return at < std::size(kPlainCommands) ? kPlainCommands[at] : 0;
        case 1:
            return at < std::size(kShiftCommands) ? kShiftCommands[at] : 0;
        case 2:
            return at < std::size(kCtrlCommands) ? kCtrlCommands[at] : 0;
        default:
            return 0;
    }
}

// Turns a client position into a document position: add the scroll offset, take off the ruler
// band, then let the zoom scale the result. With x = 150, a scroll of 400 and a left band of 30,
// the pixel value is 520.
ScaledSize CLyrano4View::DocumentPoint(int x, int y) const {
    const CPoint scroll = GetScrollPosition();
    return ScaledSize::FromPixels(x + scroll.x - GetLeftBand(), y + scroll.y - GetTopBand(), GetZoom());
}

// The upper pane passes mouse input to its editor in the hand and zoom modes alone; any other pane
// does so in all modes.
bool CLyrano4View::IsEditorGateOpen() const {
    return !IsUpperPane() || (g_paletteSet.GetModeFlags() & (MODE_HAND | MODE_ZOOM)) != 0;
}

// Both conditions are needed: a text or lyric tool may be selected with no text open, and then the
// keys keep their normal meaning.
bool CLyrano4View::IsTypingText() const {
    const int tool = g_paletteSet.GetCurrentTool();
    return (tool == kTextTool || tool == kLyricTool) && m_pEditor && m_pEditor->HasTextEditor();
}

bool CLyrano4View::EditorLButtonDown(const ScaledSize& point, UINT flags) {
    return m_pEditor && m_pEditor->OnLButtonDown(point, flags);
}

void CLyrano4View::EditorRButtonDown(const ScaledSize& point, UINT flags) {
    if (m_pEditor) m_pEditor->OnRButtonDown(point, flags);
}

void CLyrano4View::EditorRButtonUp(const ScaledSize& point) {
    if (m_pEditor) m_pEditor->OnRButtonUp(point);
}

bool CLyrano4View::EditorMouseMove(const ScaledSize& point, UINT flags) {
    return m_pEditor && m_pEditor->OnMouseMove(point, flags);
}

// ---- mouse

BOOL CLyrano4View::OnSetCursor(CWnd*, UINT, UINT) {
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    ::TrackMouseEvent(&track);
    const CPoint last = GetLastMouse();
    HCURSOR cursor = nullptr;
    // The tool's cursor is for the page area; over the ruler bands the arrow is shown.
    if (last.x >= GetLeftBand() && last.y >= GetTopBand()) cursor = g_paletteSet.GetCursor();
    ::SetCursor(cursor ? cursor : ::LoadCursor(nullptr, IDC_ARROW));
    // TRUE ends the cursor handling here, so default processing does not replace the cursor just
    // set.
    return TRUE;
}

void CLyrano4View::OnMouseLeave() {
    CLyrano4Doc* doc = GetDocument();
    // A busy document's editor is left alone.
    if (doc && doc->IsBusy()) return;
    if (m_pEditor) m_pEditor->OnMouseLeave();
    Invalidate();
}

// Sends the press to the top ruler, the left ruler or the editor. The top band is tested first, so
// the corner where the bands meet counts as top ruler. The capture taken here keeps the drag
// coming when the pointer leaves the window, and OnLButtonUp releases it.
void CLyrano4View::OnLButtonDown(UINT flags, CPoint point) {
    SetCapture();
    SaveLayoutFlag();
    if (point.y < GetTopBand()) {
        RulerButtonDown(true, point.x, point.y);
    } else if (point.x < GetLeftBand()) {
        RulerButtonDown(false, point.x, point.y);
    } else {
        // DragHand measures its first movement from this point.
        m_lastMouse = point;
        if (IsEditorGateOpen() && m_pEditor) {
            m_pEditor->MarkBandForRedraw(false);
            // The other views are refreshed when the editor reports that the press changed
            // something.
            if (EditorLButtonDown(DocumentPoint(point.x, point.y), flags)) {
                Invalidate();
                UpdateAllViews(kHintAll);
            }
        }
        RefreshToolCursor();
        if (HCURSOR cursor = g_paletteSet.GetCursor()) ::SetCursor(cursor);
    }
    PromoteScanOwner();
    CScrollZoomView::OnLButtonDown(flags, point);
}

void CLyrano4View::OnLButtonDblClk(UINT flags, CPoint point) {
    // Windows sends the double-click message in place of the second press, so it has to act as a
    // press or that click would be lost.
    OnLButtonDown(flags, point);
    CScrollZoomView::OnLButtonDblClk(flags, point);
}

void CLyrano4View::OnLButtonUp(UINT flags, CPoint point) {
    ::ReleaseCapture();
    // True means the release ended a ruler drag. The editor saw no press in that case, so it isn't
    // sent the release either.
    if (RulerButtonUp()) {
        if (m_pEditor) m_pEditor->UpdateAfterEdit();
    } else {
        RefreshToolCursor();
        if (IsEditorGateOpen() && m_pEditor) m_pEditor->OnLButtonUp();
        UpdateAllViews(kHintAll);
        RepostLastMouse(flags);
    }
    ShowScanWindowAfterLayout();
    CScrollZoomView::OnLButtonUp(flags, point);
}

void CLyrano4View::OnRButtonDown(UINT flags, CPoint point) {
    SaveLayoutFlag();
    const std::uint32_t mode = g_paletteSet.GetModeFlags();
    const bool noTool = g_paletteSet.GetCurrentTool() == 0;
    // The properties mode opens the menu whatever the tool; the insert and delete-by-group modes
    // do so when no tool is selected. Otherwise the right button belongs to the editor.
    const bool menu = (mode & MODE_PROPERTIES) || ((mode & MODE_INSERT) && noTool) ||
                      ((mode & MODE_DELETE_BY_GROUP) && noTool);
    if (menu) {
        // Returns before the capture is taken, because the popup menu tracks the mouse itself.
        ShowContextMenu(point);
        return;
    }
    SetCapture();
    if (IsEditorGateOpen()) EditorRButtonDown(DocumentPoint(point.x, point.y), flags);
    Invalidate();
    CScrollZoomView::OnRButtonDown(flags, point);
}

void CLyrano4View::OnRButtonDblClk(UINT flags, CPoint point) {
    OnRButtonDown(flags, point);
    CScrollZoomView::OnRButtonDblClk(flags, point);
}

void CLyrano4View::OnRButtonUp(UINT flags, CPoint point) {
    ::ReleaseCapture();
    if (IsEditorGateOpen()) EditorRButtonUp(DocumentPoint(point.x, point.y));
    UpdateAllViews(kHintAll);
    RepostLastMouse(flags);
    ShowScanWindowAfterLayout();
    CScrollZoomView::OnRButtonUp(flags, point);
}

void CLyrano4View::ShowContextMenu(CPoint point) {
    m_lastMouse = point;
    CMenu menu;
    if (!menu.LoadMenu(kContextMenu)) return;
    // The popup belongs to the loaded menu, so destroying that menu at the end covers both.
    if (CMenu* popup = menu.GetSubMenu(0)) {
        CPoint screen = point;
        ClientToScreen(&screen);
        // The main window brings the items' states up to date.
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup->m_hMenu), 0);
        popup->TrackPopupMenu(TPM_LEFTBUTTON, screen.x, screen.y, this);
    }
    menu.DestroyMenu();
}

void CLyrano4View::OnMouseMoveHook(UINT flags, int x, int y) {
    // A ruler drag has first claim on the movement and keeps it from the hand tool, the editor and
    // the base class.
    if (RulerDragTo(x, y)) {
        Invalidate();
        return;
    }
    // The hand tool comes next. After it, the editor gets movement with a button held even over
    // the ruler bands, so a drag can continue there; without a button the pointer must be over the
    // page.
    if ((g_paletteSet.GetModeFlags() & MODE_HAND) && (flags & MK_LBUTTON)) {
        DragHand(x, y);
    } else if (((flags & (MK_LBUTTON | MK_RBUTTON)) || (x > GetLeftBand() && y > GetTopBand())) &&
               IsEditorGateOpen()) {
        const ScaledSize point = DocumentPoint(x, y);
        const bool changed = EditorMouseMove(point, flags);
        TrackScanWindow(point);
        if (changed) UpdateAllViews(kHintAll);
    }
    CScrollZoomView::OnMouseMoveHook(flags, x, y);
}

// Scrolls so that the page follows the pointer, which means the position changes against the
// movement. Scrolled to 300 with a unit of 10, a move from y = 200 to 180 gives (300 + 20) / 10 =
// 32. A unit of 0 is treated as 1 to avoid dividing by zero.
void CLyrano4View::DragHand(int x, int y) {
    // A mouse message can arrive without any movement, and then there is nothing to scroll.
    if (x == m_lastMouse.x && y == m_lastMouse.y) return;
    const CPoint scroll = GetScrollPosition();
    const CSize unit = GetScrollUnit();
    const CSize maximum = GetBarMaximum();
    // A drag past an edge stops there rather than wrapping the 16-bit position.
    const int h = std::clamp((scroll.x - (x - m_lastMouse.x)) / std::max(1, static_cast<int>(unit.cx)), 0,
                             static_cast<int>(maximum.cx));
    const int v = std::clamp((scroll.y - (y - m_lastMouse.y)) / std::max(1, static_cast<int>(unit.cy)), 0,
                             static_cast<int>(maximum.cy));
    PostScrollToSplitter(SB_HORZ, SB_THUMBTRACK, h);
    PostScrollToSplitter(SB_VERT, SB_THUMBTRACK, v);
    // The next step is measured from here; without this, each step would add the whole drag again.
    m_lastMouse = CPoint(x, y);
    RefreshToolCursor();
    Invalidate();
    UpdateWindow();
    if (CScrollZoomView* other = GetOtherPaneView()) other->UpdateWindow();
}

// Sends the message the way a real scroll bar would. If the view has a scroll bar control, the
// parent gets the message with the control's handle; otherwise the view posts it to itself with no
// handle.
void CLyrano4View::PostScrollToSplitter(int bar, UINT code, int pos) {
    const UINT message = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    // The position has just 16 bits in the message, so 70000 would arrive as 4464. Callers must
    // keep it in range, as DragHand does by clamping.
    const WPARAM word = MAKEWPARAM(code, static_cast<WORD>(pos));
    CScrollBar* control = GetScrollBarCtrl(bar);
    CWnd* parent = GetParent();
    if (control && parent)
        parent->PostMessage(message, word, reinterpret_cast<LPARAM>(control->m_hWnd));
    else
        PostMessage(message, word, 0);
}

BOOL CLyrano4View::OnMouseWheel(UINT flags, short delta, CPoint point) {
    // Each pane calls the other in turn, so the guard ends the exchange: when the call comes back,
    // this view returns at once. OnVScroll tests the same guard, and every path that sets it must
    // clear it.
    if (m_bScrollGuard) return FALSE;
    m_bScrollGuard = 1;
    Invalidate();
    const BOOL result = CScrollZoomView::OnMouseWheel(flags, delta, point);
    if (m_pEditor) {
        // The page has moved under a pointer that stayed still, so the note ghost is worked out
        // again for the new position.
        m_pEditor->ForgetGhostImage();
        // The wheel position comes in screen coordinates. A copy is converted because the original
        // is still to be passed to the other pane.
        CPoint client = point;
        ScreenToClient(&client);
        const ScaledSize at = DocumentPoint(client.x, client.y);
        m_pEditor->UpdateNoteGhost(at.x, at.y);
    }
    // A zoom already reaches the other pane through the zoom's own mirroring.
    if (!(flags & MK_CONTROL) && IsSplitPane())
        if (CLyrano4View* other = GetOtherPane(); other && other != this)
            other->OnMouseWheel(flags, delta, point);
    m_bScrollGuard = 0;
    return result;
}

void CLyrano4View::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (m_bScrollGuard) return;
    // Scrolling from some other bar is ignored, while a null bar is accepted.
    if (bar && bar != GetScrollBarCtrl(SB_VERT)) return;
    m_bScrollGuard = 1;
    // The other pane is given its own bar, since it would reject this one. It then tries to mirror
    // the scroll back here and is stopped by the guard.
    if (IsSplitPane())
        if (CLyrano4View* other = GetOtherPane(); other && other != this)
            other->OnVScroll(code, pos, other->GetScrollBarCtrl(SB_VERT));
    CScrollZoomView::OnVScroll(code, pos, bar);
    m_bScrollGuard = 0;
    // Repaints at once instead of waiting for the next paint message, so the page keeps up with
    // the bar.
    RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

// ---- keys

void CLyrano4View::StartShiftNudge() {
    // A held Shift repeats its key message, so a nudge already running is left as it is. The
    // full-page view and controller editing don't use the nudge.
    if (m_pFullPage || (g_paletteSet.GetModeFlags() & MODE_TEMPORARY_NUDGE)) return;
    if (m_pEditor && m_pEditor->IsControllerEditing()) return;
    g_paletteSet.StartTemporaryNudge();
    RefreshToolCursor();
    Invalidate();
}

void CLyrano4View::DropBand(bool dropSelection) {
    // The band itself is the editor's to end with its drag.
    if (dropSelection && m_pEditor) m_pEditor->ClearSelection();
}

// True means the key has been used. It is returned during playback even when the player is not a
// CMidiPlayer and nothing moves; when stopped or recording the result is false, and the arrow key
// scrolls instead.
bool CLyrano4View::MovePlaybackByMeasures(int measures) {
    CLyrano4Doc* doc = GetDocument();
    CMidi* midi = doc ? doc->GetMidi() : nullptr;
    if (!midi || !midi->IsPlaying() || midi->IsRecording()) return false;
    if (auto* player = dynamic_cast<CMidiPlayer*>(midi->PeekPlayer())) player->MoveByMeasures(measures);
    return true;
}

void CLyrano4View::EditSelectedShapes(int steps) {
    if (m_pEditor) m_pEditor->EditSelectedShapes(steps, 0);
    Invalidate();
    UpdateAllViews(kHintAll);
}

// Offers the key to the editor first, then to the view's fixed keys, and last to the command
// tables. A key the editor takes goes no further. The upper pane handles none itself and passes
// them to the other pane.
void CLyrano4View::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (IsUpperPane()) {
        // The comparison with this keeps the view from calling itself without end.
        if (CLyrano4View* other = GetOtherPane(); other && other != this)
            other->OnKeyDown(key, repeat, flags);
        return;
    }
    if (m_pEditor && m_pEditor->OnKeyDown(key)) {
        Invalidate();
        return;
    }
    if (m_pEditor && m_pEditor->GetBand()) {
        // Ctrl by itself keeps the selection, so that a Ctrl command can still use it; other keys
        // drop it.
        DropBand(key != VK_CONTROL);
        Invalidate();
    }
    const bool ctrl = KeyDown(VK_CONTROL);
    switch (key) {
        case VK_SHIFT:
            StartShiftNudge();
            break;
        case VK_CAPITAL:
            UpdateAllViews(kHintAll);
            break;
        case VK_DELETE:
            // The key deletes the selection unless it went to a text being typed.
            if (!IsTypingText()) SendMessage(WM_COMMAND, kEditDelete);
            break;
        case VK_PRIOR:
            SendMessage(WM_COMMAND, kPreviousPage);
            break;
        case VK_NEXT:
            SendMessage(WM_COMMAND, kNextPage);
            break;
        case VK_END:
            // Called with the view's own bar to pass the test in OnVScroll, which also mirrors the
            // scroll to the other pane.
            OnVScroll(SB_BOTTOM, 0, GetScrollBarCtrl(SB_VERT));
            break;
        case VK_HOME:
            OnVScroll(SB_TOP, 0, GetScrollBarCtrl(SB_VERT));
            break;
        case VK_LEFT:
        case VK_RIGHT: {
            const bool left = key == VK_LEFT;
            // During playback the arrows move by a measure; otherwise they scroll by one step.
            if (!MovePlaybackByMeasures(left ? -1 : 1))
                PostScrollToSplitter(SB_HORZ, left ? SB_LINELEFT : SB_LINERIGHT, 0);
            break;
        }
        case VK_UP:
        case VK_DOWN: {
            const bool up = key == VK_UP;
            if (ctrl)
                EditSelectedShapes(up ? 1 : -1);
            else
                OnVScroll(up ? SB_LINEUP : SB_LINEDOWN, 0, GetScrollBarCtrl(SB_VERT));
            break;
        }
        case VK_F2:
        case VK_F3:
        case VK_F4:
        case VK_F5:
        case VK_F6:
        case VK_F7:
        case VK_F8:
        case VK_F9: {
            const UINT palette = PaletteOfKey(key);
            // Palettes are tested by an index counted from the first palette's id but shown by the
            // id itself. The key shows a palette and does not hide one that is already visible.
            if (!g_paletteSet.IsPaletteVisible(static_cast<int>(palette - kFirstPaletteId)))
                g_paletteSet.ShowPalette(palette, 0);
            break;
        }
        default: {
            const int index = KeyIndex(key);
            // An unknown key leaves the switch and reaches the base class, unlike the plain and
            // Ctrl table keys, which return.
            if (index < 0) break;
            // Tested before Ctrl, so a key pressed with both uses the Shift column.
            if (KeyDown(VK_SHIFT)) {
                const UINT command = KeyCommand(index, 1);
                if (!command) return;
                // The nudge that Shift started is undone first, so the command runs with the tool
                // the user had chosen.
                if (g_paletteSet.GetModeFlags() & MODE_TEMPORARY_NUDGE) {
                    g_paletteSet.RestoreToolState();
                    RefreshToolCursor();
                    UpdateAllViews(kHintAll);
                }
                CScrollZoomView::OnKeyDown(key, repeat, flags);
                // Sent, not posted: the command has to finish before the nudge is started again
                // below.
                SendMessage(WM_COMMAND, command);
                // Shift is still held: the temporary nudge comes back.
                StartShiftNudge();
                return;
            }
            const UINT command = KeyCommand(index, ctrl ? 2 : 0);
            if (command) PostMessage(WM_COMMAND, command);
            return;
        }
    }
    CScrollZoomView::OnKeyDown(key, repeat, flags);
}

void CLyrano4View::OnKeyUp(UINT key, UINT repeat, UINT flags) {
    // Releasing Shift gives back the tool that the temporary nudge had replaced.
    if (key == VK_SHIFT && (g_paletteSet.GetModeFlags() & MODE_TEMPORARY_NUDGE)) {
        g_paletteSet.RestoreToolState();
        RefreshToolCursor();
        UpdateAllViews(kHintAll);
    }
    CScrollZoomView::OnKeyUp(key, repeat, flags);
}

void CLyrano4View::OnChar(UINT ch, UINT repeat, UINT flags) {
    // The base class receives the character whether or not the editor used it.
    if (m_pEditor && m_pEditor->OnChar(ch)) Invalidate();
    CScrollZoomView::OnChar(ch, repeat, flags);
}

// While a text is typed, keys are taken here, before the frame can turn them into accelerators, so
// a letter reaches the text instead of running a command. A few edit commands are looked up in the
// frame's table and still work.
BOOL CLyrano4View::PreTranslateMessage(MSG* msg) {
    if (!msg || !IsTypingText()) return CScrollZoomView::PreTranslateMessage(msg);
    if (msg->message == WM_KEYDOWN) {
        UINT command = 0;
        CFrameWnd* top = GetTopLevelFrame();
        if (HACCEL table = top ? top->m_hAccelTable : nullptr) {
            // Called without a buffer, the function returns the number of entries; the second call
            // copies them.
            const int count = ::CopyAcceleratorTable(table, nullptr, 0);
            std::vector<ACCEL> entries(static_cast<std::size_t>(std::max(0, count)), ACCEL{0, 0, 0});
            ::CopyAcceleratorTable(table, entries.data(), count);
            // Built from the same flag bits as an accelerator entry, so the two can be compared
            // directly below.
            const BYTE state =
                static_cast<BYTE>((KeyDown(VK_SHIFT) ? FSHIFT : 0) | (KeyDown(VK_CONTROL) ? FCONTROL : 0) |
                                  (KeyDown(VK_MENU) ? FALT : 0));
            for (const ACCEL& entry : entries) {
                const UINT id = entry.cmd;
                // Lets through the ids from kEditCopy to kEditPasteReplace, leaving out find and
                // paste link.
                if (id < kEditCopy || id > kEditPasteReplace || id == kEditFind || id == kEditPasteLink)
                    continue;
                if (!(entry.fVirt & FVIRTKEY) || entry.key != msg->wParam) continue;
                // The modifiers must match exactly: with Ctrl and Shift both held, an entry for
                // Ctrl alone is not taken.
                if ((entry.fVirt & (FSHIFT | FCONTROL | FALT)) != state) continue;
                command = id;
                break;
            }
        }
        if (command)
            SendMessage(WM_COMMAND, command);
        else
            OnKeyDown(static_cast<UINT>(msg->wParam), LOWORD(msg->lParam), HIWORD(msg->lParam));
        ::TranslateMessage(msg);
        // TRUE stops normal dispatch, so OnKeyDown is not called twice for one key.
        // TranslateMessage therefore had to be called here, or the typed character would never
        // arrive as WM_CHAR.
        return TRUE;
    }
    if (msg->message == WM_CHAR) {
        OnChar(static_cast<UINT>(msg->wParam), LOWORD(msg->lParam), HIWORD(msg->lParam));
        ::TranslateMessage(msg);
        return TRUE;
    }
    return CScrollZoomView::PreTranslateMessage(msg);
}

// ---- focus, activation, closing, owner-drawn menus

void CLyrano4View::OnSetFocus(CWnd* oldWnd) {
    CScrollZoomView::OnSetFocus(oldWnd);
    // Tells the main frame which score view had the focus last.
    if (CMainFrame* frame = GetMainFrame()) frame->SetActiveScoreView(this);
}

void CLyrano4View::OnActivate(UINT state, CWnd* other, BOOL minimized) {
    CScrollZoomView::OnActivate(state, other, minimized);
    // Activating the upper pane hands the active view on to the other pane; losing activation
    // changes nothing.
    if (!IsUpperPane() || (state != WA_ACTIVE && state != WA_CLICKACTIVE)) return;
    CLyrano4View* lower = GetOtherPane();
    CFrameWnd* frame = GetParentFrame();
    if (lower && lower != this && frame) frame->SetActiveView(lower);
}

void CLyrano4View::OnClose() {
    // The text being typed is finished while the view and its editor still exist.
    if (m_pEditor && m_pEditor->HasTextEditor()) m_pEditor->EndTextEdit();
    CScrollZoomView::OnClose();
}

// ---- the text-style menu

int CLyrano4View::ChooseTextStyle(bool lyric) {
    // Lyrics choose from the same styles as texts.
    (void)lyric;
    // Shows the score's text styles in a popup at the mouse pointer and returns the chosen index,
    // counted from 0. The result is -1 without a score or window, or when the menu is cancelled.
    CScore* score = GetScore();
    if (!score || !m_hWnd) return -1;
    const CETextStyleMgr& styles = score->GetTextStyles();
    CMenu menu;
    if (!menu.CreatePopupMenu()) return -1;
    for (int index = 0; index < styles.GetSize(); ++index) {
        const std::string name(styles.GetAt(index).GetName());
        // Ids start at 1 because the menu returns 0 when nothing is chosen. The third style has
        // index 2 and id 3, and the return below takes the 1 off again.
        menu.AppendMenu(MF_STRING, static_cast<UINT_PTR>(index + 1), name.c_str());
    }
    CPoint at;
    ::GetCursorPos(&at);
    // TPM_RETURNCMD makes the call return the chosen id directly instead of sending a command
    // message to the view.
    const int chosen = menu.TrackPopupMenu(TPM_LEFTBUTTON | TPM_RETURNCMD, at.x, at.y, this);
    menu.DestroyMenu();
    return chosen > 0 && chosen <= styles.GetSize() ? chosen - 1 : -1;
}
