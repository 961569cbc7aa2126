#pragma once
// The event list: the events of one track of the document's MIDI data as a table, one row per
// event, filtered by kind, with New, Delete, the clipboard (the rows also as text), paging through
// the tracks, Snap to on the selected events, and editing in place in the grid. It is read-only
// while it shows the performed times.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "midi/views/midi_event_list_box.h"
#include "midi/views/midi_form_view.h"
#include "midi/views/midi_per_track_view.h"

class CMidiEventList : public CMidiFormView, public CMidiPerTrackView {
    DECLARE_DYNCREATE(CMidiEventList)
public:
    static constexpr UINT kLayout = 20779;
    static constexpr UINT kPrevPage = 32807;
    static constexpr UINT kNextPage = 32808;
    static constexpr UINT kDeleteButton = 20905;
    static constexpr UINT kScrollWhenPlaying = 1109;
    static constexpr UINT kFirstFilter = 20920;
    static constexpr UINT kLastFilter = 20924;
    static constexpr UINT kFirstHeader = 20913;
    static constexpr UINT kCopy = 57634;
    static constexpr UINT kCut = 57635;
    static constexpr UINT kDelete = 57632;
    static constexpr UINT kPaste = 57637;
    static constexpr UINT kPasteSpecial = 22457;
    static constexpr UINT kVelocityDuration = 22465;
    static constexpr UINT kSelectAll = 57642;
    static constexpr UINT kDeleteTrack = 22460;
    static constexpr UINT kFileSettings = 22418;
    static constexpr UINT kUndo = 57643;
    static constexpr UINT kRedo = 57644;
    static constexpr UINT kUndoList = 34110;
    static constexpr UINT kRedoList = 34111;

    CMidiEventList();

    CMidiTrack* GetTrack() const override { return m_pTrack; }
    void SetTrack(CMidiTrack* track) override;
    void Update(CView* sender, int code, CHint* hint) override;
    CMidiEventListBox& GetGrid() { return m_grid; }
    // The header texts of the six shown columns.
    std::array<std::string, 6> HeaderTexts() const;
    // Copy: the MIDI clipboard, and the selected rows as text on the system clipboard.
    bool CopyRows();
    // Lays the grid and the last header out in the view's size.
    void LayOut();
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnInitialUpdate() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    bool MakesOwnControl(int id) const override { return id == static_cast<int>(CMidiEventListBox::kId); }

private:
    void MapCommands();
    void Rebuild();
    void RefreshTitle();
    void OnPage(bool next);
    void OnFilter(UINT id);
    // Runs STEP with the grid prepared and drawing suspended (written times only).
    void RunEdit(const std::function<void()>& step);
    // Where Paste puts the clipboard: the written tick of the edited or caret row, else 0.
    std::int32_t InsertionTick() const;
    void OnSnap(UINT id);
    void OnDeleteWholeTrack();
    void SetColumnRects();

    CMidiEventListBox m_grid;
    CMidiTrack* m_pTrack = nullptr;
    bool m_bScrollWhenPlaying = false;
};
