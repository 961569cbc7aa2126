#pragma once
// "Automatic Drum Track": which drum style plays over which measures of the score, and which part
// plays the drum track. It edits its own copy of the score's drum track; the styles come from the
// style files the program has (the user's own and those shipped with it). After OK the opener
// reads the edited track and the chosen part.
#include <cstdint>
#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "score/drum_track_list.h"

class CPart;
class CScore;

class CSelectAutoDrumPtrn : public CDialog {
public:
    static constexpr UINT kTemplate = 275;
    static constexpr int kStyles = 1173;
    static constexpr int kFrom = 2022;
    static constexpr int kFromSpin = 2026;
    static constexpr int kInsert = 2012;
    static constexpr int kInsertSilents = 2015;
    static constexpr int kEntries = 2019;
    static constexpr int kSilence = 3;
    static constexpr int kBegin = 2027;
    static constexpr int kBeginSpin = 2029;
    static constexpr int kEnd = 2028;
    static constexpr int kEndSpin = 2030;
    static constexpr int kSwapPrevious = 2016;
    static constexpr int kSwapNext = 2017;
    static constexpr int kDeleteAll = 1306;
    static constexpr int kParts = 2076;
    static constexpr int kPartsLabel = 2077;
    // Column captions of the style list.
    static constexpr UINT kPatternColumn = 61498;
    static constexpr UINT kStyleColumn = 61497;
    static constexpr UINT kBeatsColumn = 61496;
    static constexpr UINT kMeasuresColumn = 61495;

    // The dialog on SCORE; the caller copies the score's drum track into m_list.
    explicit CSelectAutoDrumPtrn(CScore* score, CWnd* parent = nullptr);

    CDrumTrackList m_list;
    // The part that plays the drum track: the score's drum-track part, else its first part.
    CPart* m_pPart = nullptr;
    std::int32_t m_nFrom = 1;
    std::int32_t m_nBegin = 0;
    std::int32_t m_nEnd = 0;

    // Orders two rows of the style list by column COLUMN (names and categories as upper-case
    // text, beats and measures as numbers).
    int CompareStyleItems(LPARAM first, LPARAM second, int column) const;

protected:
    BOOL OnInitDialog() override;

private:
    void FillStyles();
    void FillParts();
    // The entries again in the list box; the selection moves by STEP rows.
    void RefreshEntries(int step);
    void UpdateControls();
    void SelectEntryStartingAt(std::int32_t first);
    // The list's selection follows the list box's current row.
    void SelectCurrentRow();
    void OnBeginChange();
    void OnEndChange();
    void OnInsert();
    void OnInsertSilents();
    void OnPartChange();
    void OnColumnClick(NMHDR* header, LRESULT* result);
    // The number typed into edit ID when it lies in LOW..HIGH.
    bool ReadNumber(int id, std::int32_t low, std::int32_t high, std::int32_t& value) const;

    CScore* m_pScore = nullptr;
    CListCtrl m_styles;
    CListBox m_entries;
    CComboBox m_parts;
    CSpinButtonCtrl m_fromSpin, m_beginSpin, m_endSpin;
    bool m_bInitialised = false;
    // The controls are being set from the list: their notifications change nothing.
    bool m_bShowing = false;
};
