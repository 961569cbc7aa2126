#pragma once
// The preferences dialog: one property set of the settings store, edited through the layout
// registered with it (the groups in the list at the left, their pages as framed boxes, the
// items' controls on them). The controls show the items' edit copies; OK and Apply commit them
// and write the set to the profile, Cancel drops them, "Restore default" puts the defaults in.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "operations/properties.h"
#include "platform/dialog.h"
#include "platform/gdi.h"

class CDialogPropertiesManager;

// What ties a few controls of the Program Preferences together: the display units convert the
// zoom calibration length, the autosave rule enables the boxes it uses. Nothing where the
// controls are missing.
class CDPMExceptionalBehavior {
public:
    static constexpr int kUnitsList = 48;  // 0 inches, 1 cm
    static constexpr int kCalibrationEdit = 49;
    static constexpr int kFirstAutosaveButton = 112;  // 112 to 115 for the values 0 to 3
    static constexpr int kMinutesEdit = 116;
    static constexpr int kActionsEdit = 118;

    explicit CDPMExceptionalBehavior(CDialogPropertiesManager* dialog) : m_pDialog(dialog) {}
    virtual ~CDPMExceptionalBehavior() = default;

    // Reacts to a units selection or autosave button that differs from the remembered one;
    // INITIAL only sets the enabling for the state the controls show. Remembers the state.
    void Refresh(bool initial);

private:
    // The checked autosave button (0 to 3), -1 for none.
    int CheckedAutosaveButton() const;

    CDialogPropertiesManager* m_pDialog;
    int m_nLastUnits = -1;
    int m_nLastAutosave = -1;
};

class CDialogPropertiesManager : public CDialog {
public:
    static constexpr UINT kTemplate = 305;
    static constexpr int kApply = 3;
    static constexpr int kRestoreDefault = 4;
    static constexpr int kGroupList = 2039;
    static constexpr int kHeader = 2040;
    static constexpr COLORREF kHeaderColour = 0x800000;

    // OWNER receives the commands of command items (null: the main window).
    CDialogPropertiesManager(CPropertySet& set, CWnd* owner);
    ~CDialogPropertiesManager() override;

    void SetTitle(std::string title) { m_strTitle = std::move(title); }
    // Runs at the end of every Apply (and OK), after the set was committed and saved.
    void SetAfterApply(std::function<void()> afterApply) { m_afterApply = std::move(afterApply); }
    // The spin control beside the edit box of item ID, or null.
    CWnd* GetSpin(int id) const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    struct MadeWindow {
        HWND hwnd;
        int group;
    };

    // Makes the boxes of the pages and the items' controls, hidden.
    void MakeControls();
    // TAKEN: the control ids of the layout, which a spin control does not take.
    void MakeItemControls(const CPropertyItem& item, const CRect& box, int group, const std::set<int>& taken);
    HWND MakeWindow(DWORD exStyle, const char* className, const std::string& text, DWORD style,
                    const CRect& rect, int id, int group, CWnd* object = nullptr);
    // Shows the boxes and controls of GROUP, hides all others.
    void ShowGroup(int group);
    void OnButtonClicked(UINT id);
    void OnItemButton(CPropertyItem& item);
    // Takes the controls into the edit copies, commits and saves the set, then refreshes what
    // shows it; false when a control held a value that could not be taken.
    bool Apply();
    void RestoreDefaults();
    // The companion texts of font items show their faces, the swatches repaint.
    void RefreshSwatches();
    void PaintHeader(CDC& dc, const CRect& rect);
    void OnSpin(NMHDR* header);

    CPropertySet& m_set;
    const CPropertySet::Items& m_items;
    CWnd* m_pOwner;
    CDPMExceptionalBehavior m_behavior;
    std::string m_strTitle;
    CFont m_font;
    std::function<void()> m_afterApply;
    std::vector<MadeWindow> m_windows;
    std::map<int, HWND> m_spins;  // by the id of the edit box's item
    std::vector<std::unique_ptr<CWnd>> m_painted;
};

// Edits SET in the preferences dialog titled with the set's title: the edit copies start from
// the values. AFTER_APPLY runs after each Apply and OK. The dialog's result.
INT_PTR EditInDialog(CPropertySet& set, CWnd* owner, std::function<void()> afterApply = {});
