#pragma once
// "Generate Automatic Drumtrack Pattern": a new drum style taken from the notes of a range of
// measures of one track (or of all tracks), named and given a category by the user, and written as
// a style file. The dialog closes only when the style file was written.
#include <cstdint>
#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"

class CMidi;
class CMidiTrack;

class CDrumTrackCreateDialog : public CDialog {
public:
    static constexpr UINT kTemplate = 274;
    static constexpr int kName = 1172;
    static constexpr int kCategory = 1171;
    static constexpr int kTrack = 20996;
    static constexpr int kBegin = 1167;
    static constexpr int kBeginSpin = 1168;
    static constexpr int kLength = 1169;
    static constexpr int kLengthSpin = 1170;
    // Strings.
    static constexpr UINT kAll = 61478;
    static constexpr UINT kNoName = 61467;
    static constexpr UINT kStyleExists = 61468;
    static constexpr UINT kNoStrokes = 61469;

    CDrumTrackCreateDialog(CMidi* midi, CWnd* parent = nullptr);

    std::int32_t m_nBegin = 1;
    std::int32_t m_nLength = 1;
    int m_nTrack = -1;
    CString m_strName;
    int m_nCategory = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    // Keeps the beginning within the measures of the chosen track's part (of the document for
    // "All") and the length within the measures from there; the up-downs follow.
    void UpdateRanges();
    void OnRangeChange();
    // The track of the chosen row; null for "All".
    CMidiTrack* ChosenTrack() const;

    CMidi* m_pMidi = nullptr;
    CComboBox m_tracks;
    CComboBox m_categories;
    CSpinButtonCtrl m_beginSpin;
    CSpinButtonCtrl m_lengthSpin;
    bool m_bInitialised = false;
    bool m_bUpdating = false;
};
