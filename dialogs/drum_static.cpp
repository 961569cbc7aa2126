/*
 * Joins drum sounds to staff positions by dragging on a picture. Init builds the fields: labels,
 * whose keys are fixed, and positions, whose keys the user changes. A drag starts in
 * OnLButtonDown, finds its target in OnMouseMove and takes effect in Drop; Draw derives the
 * joining lines from the positions' keys. keys_ mirrors those keys, with 0 for no sound, so a
 * change to one must be made to the other. source_ and target_ point into the field vectors and
 * must be cleared before these are rebuilt. With Shift held, the mouse also sounds the fields
 * through an instrument shared between the controls.
 */
#include "dialogs/drum_static.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "midi/performance/playback.h"
#include "platform/interaction.h"
#include "score/drum_set.h"
#include "score/instrument_names.h"
#include "score/midi_instrument.h"

namespace {

constexpr int kDrumNameList = 7;  // General MIDI drums
constexpr int kStep = 15;         // pixels between labels and between staff positions
// Counted from 0, this is MIDI channel 10, the percussion channel of General MIDI.
constexpr int kPercussionChannel = 9;
constexpr std::int32_t kPreviewTicks = 240;

// The instrument every Drum Set picture sounds through, made with the first and gone with the
// last.
struct SharedPreview {
    int users = 0;
    std::unique_ptr<CMidiInstrument> instrument;
};
SharedPreview& Preview() {
    static SharedPreview preview;
    return preview;
}

}  // namespace

// Compares horizontal distance only and skips an anchor of (-1, -1) as absent. For a position with
// ends at 100 and 350 and a label anchored at 358, the distances are 258 and 8, so the right end
// is taken. If either field has no anchor, atA and atB stay as they were.
void CDrumField::FindClosestAnchors(const CDrumField& a, const CDrumField& b, CPoint& atA, CPoint& atB) {
    const CPoint none(-1, -1);
    const CPoint fromA[2] = {a.anchor, a.secondAnchor};
    const CPoint fromB[2] = {b.anchor, b.secondAnchor};
    int best = -1;
    for (const CPoint& p : fromA) {
        if (p == none) continue;
        for (const CPoint& q : fromB) {
            if (q == none) continue;
            const int distance = std::abs(p.x - q.x);
            if (best < 0 || distance < best) {
                best = distance;
                atA = p;
                atB = q;
            }
        }
    }
}

CDrumStatic::CDrumStatic() {
    SharedPreview& preview = Preview();
    if (preview.users++ == 0) {
        preview.instrument = std::make_unique<CMidiInstrument>();
        preview.instrument->SetPercussion(true);
        preview.instrument->SetChannel(kPercussionChannel);
    }
}

CDrumStatic::~CDrumStatic() {
    // The note may still be sounding through the shared instrument, so it is stopped before the
    // last user frees that.
    StopPreview();
    SharedPreview& preview = Preview();
    if (--preview.users == 0) preview.instrument.reset();
}

bool CDrumStatic::Init(const std::uint8_t* table) {
    labels_.clear();
    positions_.clear();
    // Both would point into the vectors just cleared. A later call rebuilds the fields but keeps
    // the picture already loaded.
    source_ = target_ = nullptr;
    dragging_ = false;
    if (!picture_.GetSafeHandle() && !picture_.LoadBitmap(kPicture)) return false;
    BITMAP bm{};
    picture_.GetBitmap(&bm);
    const int left = (kWidth - bm.bmWidth) / 2, top = (kHeight - bm.bmHeight) / 2;
    pictureRect_ = CRect(left, top, left + bm.bmWidth, top + bm.bmHeight);
    const int bottom = pictureRect_.bottom;
    labels_.reserve(kLabels);
    positions_.reserve(kPositions);

    // The right column: keys 35 to 59 from the bottom up.
    for (int key = kFirstKey; key < 60; ++key) {
        CDrumField f;
        // Key 35 sits at the picture's bottom edge and each further key 15 pixels higher, in step
        // with the staff positions below.
        const int y = bottom - kStep * (key - kFirstKey);
        f.rect = CRect(358, y - 15, 458, y - 2);
        f.key = key;
        f.index = int(labels_.size());
        f.kind = CDrumField::kLabel;
        f.anchor = CPoint(358, (f.rect.top + f.rect.bottom) / 2);
        // Lets FindLabel go from a key to its label without a search: key 60 uses slot 25.
        labelOfKey_[std::size_t(key - kFirstKey)] = f.index;
        labels_.push_back(f);
    }
    // The staff positions: the staff itself across the picture, the ledger lines right of the
    // clef.
    for (int i = 0; i < kPositions; ++i) {
        CDrumField f;
        const int y = bottom - kStep * i;
        // Nine positions, the five lines and four spaces of the staff; the others start 40 pixels
        // further right.
        const bool staff = i >= 8 && i <= 16;
        f.rect = CRect(pictureRect_.left + (staff ? 6 : 46), y - 15, pictureRect_.right - 6, y - 1);
        f.index = i;
        f.kind = CDrumField::kPosition;
        const int middle = (f.rect.top + f.rect.bottom) / 2;
        f.anchor = CPoint(f.rect.left, middle);
        // A position has an anchor at each end, so its line can leave towards either column of
        // labels.
        f.secondAnchor = CPoint(f.rect.right, middle);
        positions_.push_back(f);
    }
    // The left column: keys 60 to 81 from the bottom up.
    for (int key = 60; key <= kLastKey; ++key) {
        CDrumField f;
        // This column counts from a fixed 351, not from the picture's edge: key 60 starts at 351
        // and key 81 at 351 - 315 = 36.
        const int y = 351 - kStep * (key - 60);
        f.rect = CRect(2, y, 102, y + 13);
        f.key = key;
        f.index = int(labels_.size());
        f.kind = CDrumField::kLabel;
        f.anchor = CPoint(102, (f.rect.top + f.rect.bottom) / 2);
        labelOfKey_[std::size_t(key - kFirstKey)] = f.index;
        labels_.push_back(f);
    }
    // Comes last, as the positions must exist to receive their keys.
    SetKeys(table);
    return true;
}

// TABLE must hold kPositions entries. Before Init has built the positions, only keys_ is filled.
void CDrumStatic::SetKeys(const std::uint8_t* table) {
    for (int i = 0; i < kPositions; ++i) {
        keys_[std::size_t(i)] = table[i];
        if (std::size_t(i) < positions_.size()) positions_[std::size_t(i)].key = table[i];
    }
    Redraw();
}

void CDrumStatic::SetDefaultKeys() {
    const ScoreDrumSet defaults;
    SetKeys(defaults.keys);
}

bool CDrumStatic::ConfirmComplete() {
    const bool complete = std::all_of(keys_.begin(), keys_.end(), [](std::uint8_t k) { return k != 0; });
    // Every answer but No accepts the gaps.
    return complete || AfxMessageBox(kIncomplete, MB_YESNO | MB_ICONQUESTION) != IDNO;
}

// Null for 0, for a key outside the labelled range, and before Init has made the labels.
const CDrumField* CDrumStatic::FindLabel(int key) const {
    if (key < kFirstKey || key > kLastKey || labels_.empty()) return nullptr;
    return &labels_[std::size_t(labelOfKey_[std::size_t(key - kFirstKey)])];
}

// Where rectangles overlap, a label wins over a position, and a later field over an earlier one of
// its kind.
CDrumField* CDrumStatic::HitTest(CPoint point) {
    for (auto it = labels_.rbegin(); it != labels_.rend(); ++it)
        if (it->rect.PtInRect(point)) return &*it;
    for (auto it = positions_.rbegin(); it != positions_.rend(); ++it)
        if (it->rect.PtInRect(point)) return &*it;
    return nullptr;
}

// ---------------------------------------------------------------- drawing

BOOL CDrumStatic::OnEraseBkgnd(CDC*) { return TRUE; }

void CDrumStatic::OnPaint() {
    // Draw fills the whole client area itself, which is why OnEraseBkgnd leaves it alone.
    PaintBuffered(this, [this](CDC& dc, const CRect& client) { Draw(dc, client); });
}

void CDrumStatic::Redraw() {
    // Keys can be set before the control has a window.
    if (m_hWnd) Invalidate(FALSE);
}

void CDrumStatic::Draw(CDC& dc, const CRect& client) {
    dc.FillSolidRect(&client, kBackground);
    if (picture_.GetSafeHandle()) {
        CDC source;
        source.CreateCompatibleDC(&dc);
        CBitmap* old = source.SelectObject(&picture_);
        dc.BitBlt(pictureRect_.left, pictureRect_.top, pictureRect_.Width(), pictureRect_.Height(), &source,
                  0, 0, SRCCOPY);
        source.SelectObject(old);
    }
    // Made at the first painting, and again after OnDestroy has deleted it.
    if (!font_.GetSafeHandle()) font_.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    CFont* oldFont = dc.SelectObject(&font_);
    dc.SetBkMode(TRANSPARENT);
    auto highlighted = [this](const CDrumField& f) { return dragging_ && (&f == source_ || &f == target_); };
    for (const CDrumField& label : labels_) {
        CRect r = label.rect;
        // Text is aligned to the side with the anchor, facing the picture: the right column's
        // anchor 358 is left of its middle 408, so it is left-aligned; the left column's 102 is
        // right of 52.
        const bool leftHalf = label.anchor.x < (r.left + r.right) / 2;
        dc.SetTextColor(highlighted(label) ? kHighlight : kInk);
        const std::string name = GetInstrumentListName(unsigned(label.key), kDrumNameList);
        dc.DrawText(name.c_str(), int(name.size()), &r,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (leftHalf ? DT_LEFT : DT_RIGHT));
    }
    dc.SelectObject(oldFont);

    CPen ink(PS_SOLID, 1, kInk), highlight(PS_SOLID, 1, kHighlight);
    CPen* oldPen = dc.SelectObject(&ink);
    for (const CDrumField& position : positions_) {
        const CDrumField* label = FindLabel(position.key);
        if (!label) continue;  // no sound, or one without a label
        // This pair is joined already and is the one being dragged, so the highlighted line drawn
        // below stands in for it.
        if (highlighted(position) && highlighted(*label)) continue;
        CPoint a, b;
        CDrumField::FindClosestAnchors(position, *label, a, b);
        dc.MoveTo(a.x, a.y);
        dc.LineTo(b.x, b.y);
    }
    if (dragging_ && source_) {
        dc.SelectObject(&highlight);
        for (const CDrumField* f : {source_, target_})
            if (f && f->kind == CDrumField::kPosition) {
                CBrush frame(kHighlight);
                dc.FrameRect(&f->rect, &frame);
            }
        if (target_) {
            CPoint a, b;
            CDrumField::FindClosestAnchors(*source_, *target_, a, b);
            dc.MoveTo(a.x, a.y);
            dc.LineTo(b.x, b.y);
        }
    }
    // Both pens are destroyed on return and must not be selected then.
    dc.SelectObject(oldPen);
}

// ---------------------------------------------------------------- the mouse

void CDrumStatic::OnLButtonDown(UINT flags, CPoint point) {
    // With the capture, the button's release arrives even outside the control. The focus makes
    // OnKillFocus end the drag when the user goes elsewhere.
    SetCapture();
    SetFocus();
    if (flags & MK_SHIFT) PreviewAt(point);
    CancelDrag();
    if (CDrumField* f = HitTest(point)) {
        source_ = f;
        dragging_ = true;
        Redraw();
    }
}

void CDrumStatic::OnMouseMove(UINT flags, CPoint point) {
    if (dragging_ && source_) {
        CDrumField* f = HitTest(point);
        // Only a field of the other kind can be a target: a label goes to a position or a position
        // to a label, in either direction.
        CDrumField* target = f && f->kind != source_->kind ? f : nullptr;
        if (target != target_) {
            target_ = target;
            Redraw();
        }
    }
    // Sliding with Shift held sounds one field after another; PreviewAt ignores a repeated key.
    if ((flags & MK_LBUTTON) && (flags & MK_SHIFT)) PreviewAt(point);
}

void CDrumStatic::OnLButtonUp(UINT, CPoint) {
    Drop();
    StopPreview();
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

void CDrumStatic::Drop() {
    if (dragging_ && source_ && target_) {
        CDrumField* label = source_->kind == CDrumField::kLabel ? source_ : target_;
        CDrumField* position = source_->kind == CDrumField::kPosition ? source_ : target_;
        // The sound leaves every other position.
        for (CDrumField& p : positions_)
            if (p.key == label->key) {
                p.key = 0;
                keys_[std::size_t(p.index)] = 0;
            }
        // Must follow the loop, which would otherwise clear this key too. Dragging key 38 from
        // position 4 to 12 leaves 4 at 0 and 12 at 38; the sound 12 had before is left without a
        // position.
        position->key = label->key;
        keys_[std::size_t(position->index)] = std::uint8_t(label->key);
    }
    dragging_ = false;
    source_ = target_ = nullptr;
    Redraw();
}

void CDrumStatic::OnRButtonDown(UINT, CPoint point) {
    // During a drag the right button only cancels it; otherwise it takes the sound off the
    // position under the mouse, and labels are ignored.
    if (dragging_) {
        CancelDrag();
        return;
    }
    CDrumField* f = HitTest(point);
    if (f && f->kind == CDrumField::kPosition) {
        f->key = 0;
        keys_[std::size_t(f->index)] = 0;
        Redraw();
    }
}

void CDrumStatic::OnKillFocus(CWnd* newWnd) {
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    CancelDrag();
    StopPreview();
    CStatic::OnKillFocus(newWnd);
}

void CDrumStatic::OnDestroy() {
    StopPreview();
    font_.DeleteObject();
    CStatic::OnDestroy();
}

void CDrumStatic::CancelDrag() {
    if (!dragging_) return;
    dragging_ = false;
    source_ = target_ = nullptr;
    Redraw();
}

// ---------------------------------------------------------------- sounding

void CDrumStatic::PreviewAt(CPoint point) {
    const CDrumField* f = HitTest(point);
    if (!f) {
        StopPreview();
        return;
    }
    // previewKey_ is the key last sounded, so small mouse moves within a field do not restart its
    // note. A position without a sound changes nothing, so going from key 38 over it and back to
    // 38 stays silent.
    if (f->key == 0 || f->key == previewKey_) return;
    previewKey_ = f->key;
    if (CMidiPlayback* playback = CMidiPlayback::Instance())
        playback->PreviewNote(f->key, kPreviewTicks, Preview().instrument.get(), false);
}

void CDrumStatic::StopPreview() {
    // Zero means no preview was started, so the destructor, OnDestroy and the mouse and focus
    // handlers can all call this without checking.
    if (previewKey_ == 0) return;
    previewKey_ = 0;
    if (CMidiPlayback* playback = CMidiPlayback::Instance()) playback->StopPreviewNote();
}
