#pragma once
// "Guitar Chord": composes the chord's label, shows the library's diagram for it, steps through
// every library record with the slider and the index, and manages the library (Add, Change,
// Delete, Reorder, Primary, File). The library goes back to the user's file whenever the dialog
// closes after a change, also on Cancel; the dialog's chord becomes the program's current chord.
#include <cstdint>

#include "dialogs/guch_ctrl.h"
#include "platform/dialog.h"
#include "symbols/guitar_chord.h"
#include "symbols/guitar_chord_library.h"

class IPropertiesOwner;

class CGuchMainDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 210;
    static constexpr int kChange = 1024;
    static constexpr int kDelete = 1025;
    static constexpr int kFile = 1026;
    static constexpr int kReorder = 1027;
    static constexpr int kAdd = 1029;
    static constexpr int kPrimary = 1045;
    static constexpr int kDiagram = 1088;
    static constexpr int kIndexCaption = 1089;
    static constexpr int kCounter = 1090;
    static constexpr int kDisplay = 1141;
    static constexpr int kIndex = 1153;
    static constexpr int kScale = 1154;
    static constexpr int kSlider = 1168;
    static constexpr int kIndexSpin = 1169;
    static constexpr int kScaleSpin = 1170;
    static constexpr UINT kDisplayTexts[] = {55016, 55002, 55003, 55004};
    static constexpr std::uint32_t kIgnoreIndex = 1;
    static constexpr std::uint32_t kIgnoreScale = 2;
    static constexpr std::uint32_t kLibraryChanged = 0x8000;

    explicit CGuchMainDlg(int initialCommand = -1, CWnd* parent = nullptr);

    // The working chord's record (the caller sets the chord's settings store as well).
    void SetChord(const CGuitarChunkData& record) { chord.SetRecord(record); }
    // Writes a changed library to the user's file; true when it did.
    bool SaveLibraryIfModified();

    CGuitarChordChunk chord;
    CGuchLibrary library;
    int current = -1;
    std::uint32_t flags = kIgnoreIndex | kIgnoreScale;
    // The settings the scale and the tonality box change (the chord's document settings).
    IPropertiesOwner* settings = nullptr;
    // The program's current chord: taken at the first opening, given the chord at every close.
    CGuitarChunkData* currentChord = nullptr;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    void OnLabelChanged(int control);
    void OnLongForm();
    void OnDisplay();
    void OnIndexEdit();
    void OnScaleEdit();
    void OnAdd();
    void OnChangeDiagram();
    void OnDeleteChord();
    void OnReorder();
    void OnPrimary();
    void OnFileDialog();
    void Close(int result);

    // The record CURRENT into the chord (or no diagram), then everything that shows it.
    void ShowCurrent();
    void UpdateDiagram();
    void UpdateSlider();
    void UpdateIndex();
    void UpdateCounter();
    void UpdateButtons(bool force = false);
    void UpdateLabel();
    void RefreshAll();
    int Count() const { return library.GetCount(); }

    int initialCommand_;
    CGuchCtrl diagram_;
    bool opened_ = false;
    bool changeEnabled_ = false;
};

// "Advanced Library Management": export, import, reset to the shipped library, clear. Its result:
// 0 nothing done, 1 exported, 2 imported, 3 reset, 4 cleared (-1: the dialog could not be made).
class CGuchAdvancedDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 213;
    static constexpr int kExport = 1024;
    static constexpr int kImport = 1025;
    static constexpr int kReset = 1026;
    static constexpr int kClear = 1027;
    static constexpr const char* kFilter = "Guitar Chord Library (*.gcl)|*.GCL||";

    CGuchAdvancedDlg(CGuchLibrary& library, CWnd* parent = nullptr);
    int Run();
    int result = 0;

private:
    void OnExport();
    void OnImport();
    void OnReset();
    void OnClear();

    CGuchLibrary& library_;
};
