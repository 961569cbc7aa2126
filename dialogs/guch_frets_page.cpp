#include "dialogs/guch_frets_page.h"

#include <cstring>
#include <string>

#include "dialogs/guch_label_controls.h"
#include "symbols/guitar_chord.h"

namespace {

void CopyDiagram(const CGuitarChunkData& from, CGuitarChunkData& to) {
    to.size = from.size;
    to.baseFret = from.baseFret;
    std::memcpy(to.strings, from.strings, sizeof to.strings);
}

}  // namespace

CGuchFretsDlg::CGuchFretsDlg() : CGuchTabDlg(kTemplate) {
    MapControl(CBN_SELCHANGE, kGrid, [this] { OnGrid(); });
    MapControl(CBN_SELCHANGE, kPosition, [this] { OnPosition(); });
    MapControl(BN_CLICKED, kClearAll, [this] { OnClearAll(); });
    MapControl(BN_CLICKED, kCopy, [this] { OnCopy(); });
    MapControl(BN_CLICKED, kPaste, [this] { OnPaste(); });
}

BOOL CGuchFretsDlg::OnInitDialog() {
    CGuchTabDlg::OnInitDialog();
    for (std::uint8_t size : kGridSizes) {
        const std::string text = std::to_string(size >> 4) + " x " + std::to_string((size & 0x0F) - 1);
        SendDlgItemMessage(kGrid, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    for (std::uint8_t position : kPositions) {
        const std::string text = position == 1 ? "Open" : std::to_string(position) + " Fr";
        SendDlgItemMessage(kPosition, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    ShowDiagramCombos();
    if (CWnd* paste = GetDlgItem(kPaste)) paste->EnableWindow(guch::Clipboard().GetRecord().size != 0);
    if (guch::currentEditChord) guch::ShowPreview(*this, *guch::currentEditChord);
    return TRUE;
}

BOOL CGuchFretsDlg::OnSetActive() {
    const BOOL shown = CGuchTabDlg::OnSetActive();
    if (guch::currentEditChord && m_hWnd) guch::ShowPreview(*this, *guch::currentEditChord);
    return shown;
}

void CGuchFretsDlg::SelectTool(int id) {
    for (int tool = guch::kStringMarker; tool <= guch::kBarreMarker; ++tool)
        CheckDlgButton(tool, tool == id ? BST_CHECKED : BST_UNCHECKED);
    guch::currentTool = id;
    CGuchTabDlg::SelectTool(id);
}

void CGuchFretsDlg::ShowDiagramCombos() {
    if (!guch::currentEditChord) return;
    const CGuitarChunkData& r = guch::currentEditChord->GetRecord();
    for (std::size_t i = 0; i < std::size(kGridSizes); ++i)
        if (kGridSizes[i] == r.size) SendDlgItemMessage(kGrid, CB_SETCURSEL, i, 0);
    for (std::size_t i = 0; i < std::size(kPositions); ++i)
        if (kPositions[i] == (r.baseFret & 0x0F)) SendDlgItemMessage(kPosition, CB_SETCURSEL, i, 0);
}

void CGuchFretsDlg::OnGrid() {
    if (!guch::currentEditChord) return;
    const auto index = static_cast<int>(SendDlgItemMessage(kGrid, CB_GETCURSEL, 0, 0));
    guch::currentEditChord->GetRecord().size =
        index >= 0 && index < static_cast<int>(std::size(kGridSizes)) ? kGridSizes[index] : 0x65;
    ChordChanged();
}

void CGuchFretsDlg::OnPosition() {
    if (!guch::currentEditChord) return;
    int index = static_cast<int>(SendDlgItemMessage(kPosition, CB_GETCURSEL, 0, 0));
    if (index < 0 || index >= static_cast<int>(std::size(kPositions))) index = 0;
    std::uint8_t& position = guch::currentEditChord->GetRecord().baseFret;
    position = static_cast<std::uint8_t>((position & 0xF0) | kPositions[index]);
    ChordChanged();
}

void CGuchFretsDlg::OnClearAll() {
    if (!guch::currentEditChord) return;
    CGuitarChunkData& r = guch::currentEditChord->GetRecord();
    std::memset(r.strings, 0, sizeof r.strings);
    ChordChanged();
    ShowDiagramCombos();
}

void CGuchFretsDlg::OnCopy() {
    if (!guch::currentEditChord) return;
    CopyDiagram(guch::currentEditChord->GetRecord(), guch::Clipboard().GetRecord());
    if (CWnd* paste = GetDlgItem(kPaste)) paste->EnableWindow(guch::Clipboard().GetRecord().size != 0);
}

void CGuchFretsDlg::OnPaste() {
    if (!guch::currentEditChord) return;
    CopyDiagram(guch::Clipboard().GetRecord(), guch::currentEditChord->GetRecord());
    ShowDiagramCombos();
    ChordChanged();
}
