#pragma once
// "Instrument Templates": a copy of a score's voice table as rows of name, abbreviation,
// instrument (program or drum sound) and transposition with a colour strip at the left; a click
// edits the cell under the mouse in place, a double click on the strip chooses the row's colour.
// OK stores the colours and, when asked, makes the table the user's default templates; the caller
// takes the table back. In choosing mode the dialog starts by adding a template and reports the
// name of the row selected on OK.
#include <functional>
#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "score/voicetable.h"

// The rows: owner-drawn, item data the row's colour; a left click goes to the owner.
class CVoiceColorsListBox : public CListBox {
public:
    std::function<void(CPoint screenPoint)> onClick;
    std::function<void(LPDRAWITEMSTRUCT)> onDraw;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
};

// The colour strip beside the rows: a swatch per visible row.
class CVoiceColorsStatic : public CStatic {
public:
    CListBox* list = nullptr;
    std::function<void(CPoint clientPoint, bool doubleClick)> onClick;

protected:
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
};

class CInstrumentTemplatesDialog : public CDialog {
public:
    static constexpr UINT kTemplate = 137;
    static constexpr int kList = 1120;
    static constexpr int kStrip = 1088;
    static constexpr int kTextEditor = 1153;
    static constexpr int kProgramEditor = 1137;
    static constexpr int kDrumEditor = 1144;
    static constexpr int kTransposeEditor = 1142;
    static constexpr int kAdd = 1025;
    static constexpr int kDefault = 1026;
    static constexpr int kResetDefault = 1027;
    static constexpr int kInstrumentSettings = 1035;
    static constexpr int kInstrumentLists = 1138;
    static constexpr int kDrumLists = 1143;
    static constexpr int kSaveAsDefault = 1168;
    static constexpr int kCaptions[] = {1172, 2119, 2120, 2121};
    // Column edges in dialog units from a row's left edge.
    static constexpr int kColumnEdges[] = {85, 125, 203};

    explicit CInstrumentTemplatesDialog(CWnd* parent = nullptr);

    VoiceTable table;
    bool addOnOpen = false;
    int initialRow = 0;

    // After OK: the name of the row selected then; false when none was.
    bool GetChosenName(std::string& name) const;
    bool LoadUserTemplates();
    bool SaveUserTemplates() const;
    // Commits an open edit as OK does.
    virtual bool CommitEdit();
    bool IsEditing() const { return column_ >= 0; }
    // The cell editing would start at POINT (list client coordinates): its column.
    int ColumnAt(int x) const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnInstrumentListChanged();
    void OnDrumListChanged();
    void BuildRows();
    void DrawRow(LPDRAWITEMSTRUCT dis);
    void OnListClick(CPoint screenPoint);
    void OnStripClick(CPoint point, bool doubleClick);
    void BeginEdit(int column);
    void EndEdit(bool commit);
    void OnAddTemplate();
    void OnDefault(bool reset);
    void OnInstrumentSettings();
    int Selected() const;
    // The table's entries 0..count-1 read from a template file: no drum flag.
    void ClearDrumFlags();

    CVoiceColorsListBox list_;
    CVoiceColorsStatic strip_;
    int column_ = -1;
    int editRow_ = -1;
    int editTop_ = 0;
    bool chosen_ = false;
    std::string chosenName_;
};

// The dialog on a copy of VOICES; on OK VOICES takes the edited table. With CHOSEN the dialog
// starts by adding a template and CHOSEN gets the name of the row selected on OK.
bool RunInstrumentTemplates(VoiceTable& voices, CWnd* parent, std::string* chosen = nullptr);
