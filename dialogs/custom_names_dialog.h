#pragma once
// "Custom Instrument Names": the program's two custom name lists (128 program names, 128
// drum-sound names), one tab each, edited in place row by row; "Take names from" fills the tab
// from any list of its kind. The program's lists change only on OK.
#include <array>
#include <string>

#include "platform/dialog.h"

class CInstrumentSettingsDialogCustom : public CDialog {
public:
    static constexpr UINT kTemplate = 255;
    static constexpr int kList = 1120;
    static constexpr int kEditor = 1152;
    static constexpr int kEdit = 1024;
    static constexpr int kClear = 1025;
    static constexpr int kClearAll = 1026;
    static constexpr int kTakeFrom = 1027;
    static constexpr int kSource = 1136;
    static constexpr int kTabs = 1148;
    static constexpr UINT kInstrumentsTab = 57359;
    static constexpr UINT kDrumsTab = 57375;
    static constexpr int kNames = 128;

    explicit CInstrumentSettingsDialogCustom(CWnd* parent = nullptr);

    int GetTab() const { return tab_; }
    bool IsEditing() const { return editing_; }
    const std::string& WorkingName(int tab, int n) const { return (tab == 0 ? instruments_ : drums_)[n]; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnLButtonDown(UINT flags, CPoint point) override;

private:
    std::array<std::string, kNames>& Names() { return tab_ == 0 ? instruments_ : drums_; }
    std::string Row(int n);
    void Fill();
    void EnableControls();
    void BeginEdit();
    void EndEdit(bool commit);
    void OnTabChanged();
    void OnClearRow();
    void OnClearAll();
    void OnTakeFrom();
    int Selected() const;

    std::array<std::string, kNames> instruments_;
    std::array<std::string, kNames> drums_;
    int tab_ = 0;
    bool editing_ = false;
};
