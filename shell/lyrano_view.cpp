#include "shell/lyrano_view.h"

#include "editing/palette_set.h"
#include "operations/properties.h"
#include "shell/lyrano_doc.h"

IMPLEMENT_DYNCREATE(CLyrano4View, CScrollZoomView)

namespace {
constexpr UINT kInsert = 32834;
constexpr UINT kDeleteByGroup = 32836;
constexpr UINT kSelect = 32855;
constexpr UINT kZoom = 375;
constexpr UINT kNudge = 32957;
constexpr UINT kProperties = 33186;
constexpr UINT kHand = 33207;
constexpr UINT kAutoSpacing = 63505;
constexpr UINT kAutoBeaming = 63506;
constexpr int kLyricTool = 16530;
constexpr int kLyricsHiddenPreference = 8247;
}  // namespace

CLyrano4View::CLyrano4View() {
    MapCommandRange(kFirstTool, kLastToolCommand, [this](UINT id) { OnPaletteTool(id); });
    MapUpdateUIRange(kFirstTool, kLastToolCommand, [this](CCmdUI* ui) { OnUpdatePaletteTool(ui); });

    // Modes chosen outright, the three that toggle back to the mode before, and two switches;
    // each shows its check mark while its bit is on.
    enum Kind { kChosen, kToggled, kSwitch };
    struct ModeCommand {
        UINT id;
        std::uint32_t bit;
        Kind kind;
    };
    const ModeCommand modes[] = {{kInsert, MODE_INSERT, kChosen},
                                 {kDeleteByGroup, MODE_DELETE_BY_GROUP, kChosen},
                                 {kProperties, MODE_PROPERTIES, kChosen},
                                 {kHand, MODE_HAND, kChosen},
                                 {kSelect, MODE_SELECT, kToggled},
                                 {kZoom, MODE_ZOOM, kToggled},
                                 {kNudge, MODE_NUDGE, kToggled},
                                 {kAutoSpacing, MODE_AUTO_SPACING, kSwitch},
                                 {kAutoBeaming, MODE_AUTO_BEAMING, kSwitch}};
    for (const ModeCommand& command : modes) {
        const std::uint32_t bit = command.bit;
        const Kind kind = command.kind;
        MapCommand(command.id, [bit, kind] {
            if (kind == kSwitch) {
                g_paletteSet.SetModeFlags(bit, ~g_paletteSet.GetModeFlags() & bit);
                return;
            }
            if (kind == kChosen)
                g_paletteSet.SetExclusiveMode(bit);
            else
                g_paletteSet.ToggleMode(bit);
            g_paletteSet.RefreshToolCursor();
        });
        MapUpdateUI(command.id,
                    [bit](CCmdUI* ui) { ui->SetCheck((g_paletteSet.GetModeFlags() & bit) != 0); });
    }
}

CLyrano4View::~CLyrano4View() = default;

CLyrano4Doc* CLyrano4View::GetDocument() const { return dynamic_cast<CLyrano4Doc*>(m_pDocument); }
CScore* CLyrano4View::GetScore() const {
    CLyrano4Doc* doc = GetDocument();
    return doc ? doc->GetScore() : nullptr;
}
void CLyrano4View::OnInitialUpdate() { CScrollZoomView::OnInitialUpdate(); }
void CLyrano4View::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) {
    CScrollZoomView::OnActivateView(activate, activateView, deactiveView);
}
void CLyrano4View::OnUpdate(CView*, LPARAM, CObject*) {}
void CLyrano4View::OnDraw(CDC*) {}
CSize CLyrano4View::GetPageSize() const { return CSize(0, 0); }
CPoint CLyrano4View::GetPageOrigin(bool) const { return CPoint(0, 0); }
void CLyrano4View::SetZoom(double zoom) { CScrollZoomView::SetZoom(zoom); }
void CLyrano4View::ZoomAt(double zoom, int x, int y, int mode, bool mirror) {
    CScrollZoomView::ZoomAt(zoom, x, y, mode, mirror);
}
void CLyrano4View::ScrollCentredOn(int x, int y, int mode, bool mirror) {
    CScrollZoomView::ScrollCentredOn(x, y, mode, mirror);
}
CLyrano4View* CLyrano4View::GetOtherPane() const { return nullptr; }
CDC* CLyrano4View::GetEditDC() { return nullptr; }
void CLyrano4View::ReleaseEditDC(CDC*) {}
void CLyrano4View::UpdateAllViews(std::intptr_t) {}
void CLyrano4View::ShowCursorPosition(const ScaledSize&) {}
void CLyrano4View::PrepareScoreLayout() {}
double CLyrano4View::GetRulerUnitPixels() const { return 1.0; }
int CLyrano4View::OnCreate(LPCREATESTRUCT cs) { return CScrollZoomView::OnCreate(cs); }
void CLyrano4View::OnDestroy() { CScrollZoomView::OnDestroy(); }
BOOL CLyrano4View::OnEraseBkgnd(CDC*) { return TRUE; }
void CLyrano4View::OnTimer(UINT_PTR id) { CScrollZoomView::OnTimer(id); }
void CLyrano4View::UpdateStatusPanes() {}
void CLyrano4View::UpdateRulers() {}
void CLyrano4View::AskSaveRecoveredFile() {}
void CLyrano4View::RunAfterRecognitionSteps() {}
void CLyrano4View::OnPlayHighlight(CObject*) {}

void CLyrano4View::OnPaletteTool(UINT id) {
    g_paletteSet.SelectTool(static_cast<int>(id));
    SetFocus();
    g_paletteSet.SetModeFlags(MODE_EXCLUSIVE, MODE_INSERT);
    g_paletteSet.RefreshToolCursor();
}

void CLyrano4View::OnUpdatePaletteTool(CCmdUI* ui) {
    const int id = static_cast<int>(ui->m_nID);
    ui->SetCheck(g_paletteSet.IsToolCheckedAndEnabled(id));
    bool enabled = (g_paletteSet.GetToolState(id) & TOOL_ENABLED) != 0;
    if (id == kLyricTool)
        if (auto* owner = dynamic_cast<IPropertiesOwner*>(GetDocument()))
            if (owner->GetPreferenceInt(kLyricsHiddenPreference) == 1) enabled = false;
    ui->Enable(enabled);
}
