#pragma once
// Chord editor page "Frets": the grid size and position of the diagram, the marker tools, and
// clear, copy and paste of the whole diagram.
#include <cstdint>

#include "dialogs/guch_tab_page.h"

class CGuchFretsDlg : public CGuchTabDlg {
public:
    static constexpr UINT kTemplate = 211;
    static constexpr int kGrid = 1136;
    static constexpr int kPosition = 1137;
    static constexpr int kClearAll = 1027;
    static constexpr int kCopy = 1028;
    static constexpr int kPaste = 1029;
    static constexpr int kPreview = 1152;
    // The grid sizes of the "Strings x Frets:" items, in order.
    static constexpr std::uint8_t kGridSizes[] = {0x65, 0x66, 0x67, 0x45, 0x46, 0x47, 0x55, 0x56,
                                                  0x57, 0x75, 0x76, 0x77, 0x85, 0x86, 0x87};
    // The positions of the "Position Selector:" items.
    static constexpr std::uint8_t kPositions[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12};

    CGuchFretsDlg();
    void SelectTool(int id) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;

private:
    void OnGrid();
    void OnPosition();
    void OnClearAll();
    void OnCopy();
    void OnPaste();
    // Both combos show the chord's grid size and position.
    void ShowDiagramCombos();
};
