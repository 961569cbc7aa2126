/*
 * Answers class queries by walking a chain of descriptors, and dispatches commands through a list
 * of handlers kept by each target. The Map methods wrap handlers of different shapes into one
 * callable form, and OnCmdMsg searches the list from its newest entry. CCmdUI uses the same path
 * to ask for an item's state: DoUpdate sends itself to the target, and the handler calls back
 * Enable, SetCheck, SetRadio or SetText, which act on a menu item or on a window.
 */
#include "platform/cmdtarget.h"

#include "platform/cursor.h"
#include "platform/menu.h"
#include "platform/wnd.h"

// ---------------------------------------------------------------- run-time classes

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const {
    const CRuntimeClass* mine = GetRuntimeClass();
    return mine && mine->IsDerivedFrom(cls);
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

// Compares descriptor addresses up the chain, so a class counts as derived from itself.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    if (!base) return FALSE;
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return TRUE;
    return FALSE;
}

// ---------------------------------------------------------------- command targets

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::CCmdTarget() = default;
CCmdTarget::~CCmdTarget() = default;

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
        if (it->code != nCode || nID < it->first || nID > it->last) continue;
        // A query stops at the newest match and names this object; the handler is not run, so it
        // may still decline the real command.
        if (pHandlerInfo) {
            pHandlerInfo->pTarget = this;
            return TRUE;
        }
        // A command handler that returns FALSE lets an older entry for the same id try; an update
        // handler that declines ends the search in this object.
        if (it->run(nID, pExtra)) return TRUE;
        if (nCode == CN_UPDATE_COMMAND_UI) return FALSE;  // the handler asked to route on
    }
    return FALSE;
}

void CCmdTarget::MapCommand(UINT id, std::function<void()> handler) {
    handlers_.push_back({id, id, CN_COMMAND, [h = std::move(handler)](UINT, void*) {
                             h();
                             return TRUE;
                         }});
}

void CCmdTarget::MapCommandRange(UINT first, UINT last, std::function<void(UINT)> handler) {
    handlers_.push_back({first, last, CN_COMMAND, [h = std::move(handler)](UINT id, void*) {
                             h(id);
                             return TRUE;
                         }});
}

void CCmdTarget::MapCommandEx(UINT first, UINT last, std::function<BOOL(UINT)> handler) {
    handlers_.push_back(
        {first, last, CN_COMMAND, [h = std::move(handler)](UINT id, void*) { return h(id); }});
}

void CCmdTarget::MapUpdateUI(UINT id, std::function<void(CCmdUI*)> handler) {
    MapUpdateUIRange(id, id, std::move(handler));
}

void CCmdTarget::MapUpdateUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler) {
    handlers_.push_back({first, last, CN_UPDATE_COMMAND_UI, [h = std::move(handler)](UINT, void* extra) {
                             auto* ui = static_cast<CCmdUI*>(extra);
                             if (!ui) return TRUE;
                             // Cleared before the handler runs, so that a ContinueRouting from an
                             // earlier target does not count for this one.
                             ui->m_bContinueRouting = FALSE;
                             h(ui);
                             return ui->m_bContinueRouting ? FALSE : TRUE;
                         }});
}

void CCmdTarget::MapControl(UINT code, UINT id, std::function<void()> handler) {
    handlers_.push_back({id, id, static_cast<int>(code), [h = std::move(handler)](UINT, void*) {
                             h();
                             return TRUE;
                         }});
}

void CCmdTarget::MapNotify(UINT code, UINT id, std::function<void(NMHDR*, LRESULT*)> handler) {
    // The notification code goes in the low word and WM_NOTIFY in the high word, which keeps these
    // entries apart from plain control codes.
    const int nCode = static_cast<int>(MAKELONG(code, WM_NOTIFY));
    handlers_.push_back({id, id, nCode, [h = std::move(handler)](UINT, void* extra) {
                             auto* n = static_cast<AFX_NOTIFY*>(extra);
                             // Gives the handler somewhere to write when the sender wants no
                             // result.
                             LRESULT dummy = 0;
                             h(n ? n->pNMHDR : nullptr, n && n->pResult ? n->pResult : &dummy);
                             return TRUE;
                         }});
}

void CCmdTarget::BeginWaitCursor() { ly::DoWaitCursor(1); }
void CCmdTarget::EndWaitCursor() { ly::DoWaitCursor(-1); }
void CCmdTarget::RestoreWaitCursor() { ly::DoWaitCursor(0); }

// ---------------------------------------------------------------- CCmdUI

void CCmdUI::Enable(BOOL on) {
    if (m_pMenu) {
        if (!m_pSubMenu)
            m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther) {
        // The focus moves to the parent first, since a disabled window cannot take keyboard input.
        if (!on && CWnd::GetFocus() == m_pOther) m_pOther->GetParent()->SetFocus();
        m_pOther->EnableWindow(on);
    }
    // Records that the handler decided, even for Enable(FALSE); DoUpdate then leaves the state
    // alone.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check) {
    if (m_pMenu) {
        if (!m_pSubMenu)
            m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther) {
        m_pOther->SendMessage(0x00F1 /* BM_SETCHECK */, static_cast<WPARAM>(check), 0);
    }
}

void CCmdUI::SetRadio(BOOL on) {
    if (m_pMenu) {
        if (m_pSubMenu) return;
        if (on)
            m_pMenu->CheckMenuRadioItem(m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
        else
            m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | MF_UNCHECKED);
        return;
    }
    SetCheck(on ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR text) {
    if (m_pMenu) {
        if (m_pSubMenu) return;
        // ModifyMenu replaces the item's flags, so the grayed, disabled and checked state is read
        // first and passed back.
        UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        UINT id = m_pMenu->GetMenuItemID(static_cast<int>(m_nIndex));
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, id, text);
    } else if (m_pOther) {
        CString cur;
        m_pOther->GetWindowText(cur);
        if (cur != (text ? text : "")) m_pOther->SetWindowText(text);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
    // Separators (id 0) and ids with a low word of 0xFFFF have no command to ask about.
    if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF || !target) return TRUE;
    m_bEnableChanged = FALSE;
    BOOL result = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // A handler that just calls SetCheck leaves the flag FALSE, so the item is enabled or grayed
    // by whether a command handler is found.
    if (disableIfNoHandler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        // Passing INFO makes this a query; without it the command itself would run.
        BOOL handled = target->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(handled);
    }
    return result;
}
