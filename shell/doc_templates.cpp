#include "shell/doc_templates.h"

#include <vector>

#include "editing/child_frame.h"
#include "midi/views/event_list.h"
#include "midi/views/karaoke_view.h"
#include "midi/views/midi_frame.h"
#include "midi/views/midi_overview.h"
#include "midi/views/piano_roll.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "score/midi_instrument.h"
#include "shell/emf_frame.h"
#include "shell/image_doc.h"
#include "shell/image_frame.h"
#include "shell/image_view.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/lyrano_view.h"

IMPLEMENT_DYNAMIC(CMultiExtDocTemplate, CMultiDocTemplate)
IMPLEMENT_DYNAMIC(CLyranoMultiDocTemplate, CMultiExtDocTemplate)

namespace {

constexpr UINT kScoreResource = 129;
constexpr UINT kImageResource = 130;
constexpr UINT kKaraokeResource = 271;
constexpr UINT kMidiResource = 20753;

std::vector<CDocTemplate*> Templates() {
    std::vector<CDocTemplate*> out;
    if (CWinApp* app = AfxGetApp())
        for (POSITION pos = app->GetFirstDocTemplatePosition(); pos;)
            out.push_back(app->GetNextDocTemplate(pos));
    return out;
}

std::vector<CDocument*> DocumentsOf(const CDocTemplate* t) {
    std::vector<CDocument*> out;
    for (POSITION pos = t->GetFirstDocPosition(); pos;) out.push_back(t->GetNextDoc(pos));
    return out;
}

bool InMask(std::size_t index, std::uint32_t mask) { return index < 32 && (mask >> index) & 1; }

}  // namespace

CDocTemplate::Confidence CMultiExtDocTemplate::MatchDocType(LPCTSTR path, CDocument*& match) {
    match = nullptr;
    if (!path || !*path) return noAttempt;
    for (CDocument* doc : DocumentsOf(this)) {
        if (ly::IsSameFile(doc->GetPathName(), path)) {
            match = doc;
            return yesAlreadyOpen;
        }
    }
    return HasFilterExtension(path) ? yesAttemptNative : yesAttemptForeign;
}

CDocTemplate* FindTemplateForPath(LPCTSTR path) {
    const std::vector<CDocTemplate*> templates = Templates();
    for (CDocTemplate* t : templates) {
        CDocument* doc = nullptr;
        const CDocTemplate::Confidence c = t->MatchDocType(path, doc);
        if (c == CDocTemplate::yesAttemptNative || c == CDocTemplate::yesAlreadyOpen) return t;
    }
    return templates.empty() ? nullptr : templates.front();
}

int CountDocumentsOfTemplates(std::uint32_t mask) {
    const std::vector<CDocTemplate*> templates = Templates();
    int count = 0;
    for (std::size_t i = 0; i < templates.size(); ++i)
        if (InMask(i, mask)) count += static_cast<int>(DocumentsOf(templates[i]).size());
    return count;
}

CDocTemplate* GetTemplateByMask(std::uint32_t mask) {
    const std::vector<CDocTemplate*> templates = Templates();
    for (std::size_t i = 0; i < templates.size(); ++i)
        if (InMask(i, mask)) return templates[i];
    return nullptr;
}

std::uint32_t IsActiveViewOfKind(std::uint32_t mask) {
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CMDIChildWnd* child = main ? main->MDIGetActive() : nullptr;
    CView* view = child ? child->GetActiveView() : nullptr;
    if (dynamic_cast<CLyrano4View*>(view)) return mask & TEMPLATE_SCORE;
    if (dynamic_cast<CImageView*>(view)) return mask & TEMPLATE_IMAGE;
    if (dynamic_cast<CMidiView*>(view)) return mask & TEMPLATE_MIDI_VIEWS;
    return 0;
}

void UpdateAllDocumentsViews(LPARAM hint, CObject* hintObject) {
    for (CDocTemplate* t : Templates())
        for (CDocument* doc : DocumentsOf(t)) doc->UpdateAllViews(nullptr, hint, hintObject);
}

void MarkAllScoreInstruments() {
    for (CDocTemplate* t : Templates())
        for (CDocument* doc : DocumentsOf(t))
            if (auto* score = dynamic_cast<CLyrano4Doc*>(doc))
                if (CMidiInstrumentList* list = score->GetInstrumentList()) list->MarkAll();
}

BOOL CLyrano4App::CreateDocTemplates() {
    struct Entry {
        CDocTemplate*& slot;
        CDocTemplate* made;
    };
    const Entry entries[] = {
        {m_pScoreTemplate,
         new CLyranoMultiDocTemplate(kScoreResource, RUNTIME_CLASS(CLyrano4Doc), RUNTIME_CLASS(CEMFFrame),
                                     RUNTIME_CLASS(CLyrano4View))},
        {m_pOverviewTemplate,
         new CMultiExtDocTemplate(kMidiResource, RUNTIME_CLASS(CLyrano4Doc), RUNTIME_CLASS(CChildFrame),
                                  RUNTIME_CLASS(CMidiOverView))},
        {m_pPianoRollTemplate,
         new CMultiExtDocTemplate(kMidiResource, RUNTIME_CLASS(CLyrano4Doc), RUNTIME_CLASS(CMidiFrame),
                                  RUNTIME_CLASS(CMidiPianoRoll))},
        {m_pEventListTemplate,
         new CMultiExtDocTemplate(kMidiResource, RUNTIME_CLASS(CLyrano4Doc), RUNTIME_CLASS(CChildFrame),
                                  RUNTIME_CLASS(CMidiEventList))},
        {m_pKaraokeTemplate,
         new CMultiExtDocTemplate(kKaraokeResource, RUNTIME_CLASS(CLyrano4Doc), RUNTIME_CLASS(CChildFrame),
                                  RUNTIME_CLASS(CMidiKaraokeView))},
        {m_pImageTemplate, new CMultiExtDocTemplate(kImageResource, RUNTIME_CLASS(CImageDoc),
                                                    RUNTIME_CLASS(CImageFrame), RUNTIME_CLASS(CImageView))},
    };
    BOOL complete = TRUE;
    for (const Entry& e : entries) {
        e.slot = e.made;
        AddDocTemplate(e.made);
        // The score type is registered with the desktop right after its template, at every start.
        if (e.made == m_pScoreTemplate) RegisterScoreFileType();
        // A template without its strings has neither a name nor extensions.
        if (e.made->m_strDocStrings.IsEmpty()) complete = FALSE;
    }
    return complete;
}
