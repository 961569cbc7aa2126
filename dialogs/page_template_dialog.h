#pragma once
// "Page Setup" for one page layout: paper kind and size, orientation, the four margins and the
// layout's name, with a picture of the page whose margin lines can be dragged. The caller sets
// the template, runs the dialog and, after OK, reads the template back.
#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "score/page_template.h"

// The picture of a page: paper, margin lines and, with the background flag, a shadow.
class CPagePreviewWnd : public CStatic {
public:
    void SetPage(std::int32_t width, std::int32_t height, std::int32_t top, std::int32_t bottom,
                 std::int32_t left, std::int32_t right);
    void SetBackground(bool background);
    // Pixels per page unit, and the page's rectangle in the client area.
    double GetScale() const;
    void GetPageRect(double& left, double& top, double& right, double& bottom) const;
    // A point of the client area in page units.
    void ClientToPage(CPoint point, double& x, double& y) const;

protected:
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;

private:
    void Draw(CDC& mem, const CRect& client) const;

    std::int32_t paperWidth_ = ly::kLetterWidth;
    std::int32_t paperHeight_ = ly::kLetterHeight;
    std::int32_t top_ = 0, bottom_ = 0, left_ = 0, right_ = 0;
    bool background_ = true;
};

class CPageTemplateSettings : public CDialog {
public:
    static constexpr UINT kTemplate = 131;
    // Drag-mode bits: which margin lines the pointer holds.
    static constexpr int kDragBottom = 1;
    static constexpr int kDragRight = 2;
    static constexpr int kDragTop = 16;
    static constexpr int kDragLeft = 32;

    explicit CPageTemplateSettings(CWnd* parent = nullptr);

    PageTemplate pageTemplate;

    int GetDragMode() const { return dragMode_; }
    const CPagePreviewWnd& GetPreview() const { return preview_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

private:
    void FillControls();
    void TakeName();
    void ShowLength(int field);
    void OnLengthEdit(int field);
    void OnSpin(int field, NMHDR* header, LRESULT* result);
    void OnPaperKind();
    void OnOrientation();
    void ApplyOrientation();
    void UpdatePreview();
    std::int32_t& Field(int field);
    // POINT of the dialog's client area in the preview's; false outside it.
    bool InPreview(CPoint point, CPoint& inPreview) const;
    void ShowDragCursor() const;

    CPagePreviewWnd preview_;
    std::string name_;
    int dragMode_ = 0;
    bool metric_ = false;
    bool writingEdits_ = false;
    bool selectingLists_ = false;
};
