#pragma once
// Documents, views and document templates.
//
// A document template (resource id, document class, frame class, view class) makes documents
// with their frame and first view. Its resource id names the string "\n"-separated fields
// (window title, document name, new-file name, filter name, filter extensions, file type id,
// file type name), the menu shown while one of its views is active, and its accelerators.
// Documents keep their views; UpdateAllViews tells each view (but the sender) about a change.
#include <string>
#include <vector>

#include "platform/winapp.h"
#include "platform/wnd.h"

class CView;
class CDocTemplate;
class CFrameWnd;
class CSplitterWnd;
struct CPrintInfo;
class CPreviewView;

struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR title);
    const CString& GetPathName() const { return m_strPathName; }
    // Sets the path and the title (its file name); with ADDTOMRU also the recent-file list.
    virtual void SetPathName(LPCTSTR path, BOOL addToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& pos) const;
    void AddView(CView* view);
    void RemoveView(CView* view);
    // Calls OnUpdate of every view but SENDER with HINT and HINTOBJECT.
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);
    // Numbers the frames showing this document (":1", ":2" in their titles when there are
    // several) and updates their titles.
    void UpdateFrameCounts();

    virtual void OnChangedViewList();
    virtual void DeleteContents();
    virtual BOOL OnNewDocument();
    // The base checks that the file can be read ("Failed to open document." otherwise).
    virtual BOOL OnOpenDocument(LPCTSTR path);
    virtual BOOL OnSaveDocument(LPCTSTR path);
    // Closes every frame of the document, then the document itself (when auto-deleted).
    virtual void OnCloseDocument();
    virtual void PreCloseFrame(CFrameWnd* frame);
    virtual BOOL CanCloseFrame(CFrameWnd* frame);
    // Asks "Save changes to ...?" for a modified document; FALSE when the user cancelled or
    // the save failed.
    virtual BOOL SaveModified();
    // Saves to PATH, or asks for a name when PATH is null; REPLACE makes the new name the
    // document's.
    virtual BOOL DoSave(LPCTSTR path, BOOL replace = TRUE);
    virtual BOOL DoFileSave();
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    virtual void OnFileClose();
    virtual void OnFileSave();
    virtual void OnFileSaveAs();

    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_viewList;
    BOOL m_bModified = FALSE;
    BOOL m_bAutoDelete = TRUE;
    BOOL m_bEmbedded = FALSE;
};

// Brings the frame of DOC's first view to the front, and the main frame around it.
void ActivateDocumentFrame(CDocument* doc);

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    virtual void OnInitialUpdate();
    virtual void OnDraw(CDC* dc) = 0;
    virtual void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr);
    // The default invalidates the whole view.
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView);
    virtual void OnActivateFrame(UINT state, CFrameWnd* frame);

    // Printing: OnPreparePrinting sets the page range and calls DoPreparePrinting (which asks
    // for the printer unless printing directly); then for each page OnPrepareDC and OnPrint.
    virtual BOOL OnPreparePrinting(CPrintInfo* info);
    virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
    // The default prepares nothing more and draws the page with OnDraw.
    virtual void OnPrint(CDC* dc, CPrintInfo* info);
    virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
    virtual void OnEndPrintPreview(CDC* dc, CPrintInfo* info, POINT point, CPreviewView* preview);
    BOOL DoPreparePrinting(CPrintInfo* info);
    virtual void OnFilePrint();
    virtual void OnFilePrintPreview();

    static CSplitterWnd* GetParentSplitter(const CWnd* wnd, BOOL anyState);
    CScrollBar* GetScrollBarCtrl(int bar) const override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    void PostNcDestroy() override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    int OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message) override;

    CDocument* m_pDocument = nullptr;
    friend class CDocument;
};

// A view whose contents scroll with the window's scroll bars (MM_TEXT: sizes in pixels).
class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    static const SIZE sizeDefault;
    CScrollView();
    void SetScrollSizes(int mapMode, SIZE total, const SIZE& page = sizeDefault,
                        const SIZE& line = sizeDefault);
    CPoint GetScrollPosition() const;
    CPoint GetDeviceScrollPosition() const;
    CSize GetTotalSize() const { return CSize(m_totalLog.cx, m_totalLog.cy); }
    void ScrollToPosition(POINT point);
    void FillOutsideRect(CDC* dc, CBrush* brush);
    // CODE: horizontal code in the low byte, vertical in the high byte (0xFF: no change).
    virtual BOOL OnScroll(UINT code, UINT pos, BOOL doScroll = TRUE);
    virtual BOOL OnScrollBy(CSize size, BOOL doScroll = TRUE);
    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
    void UpdateBars();

    int m_nMapMode = 0;
    CSize m_totalLog;
    CSize m_totalDev;
    CSize m_pageDev;
    CSize m_lineDev;
};

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName,
    };
    enum Confidence {
        noAttempt,
        maybeAttemptForeign,
        maybeAttemptNative,
        yesAttemptForeign,
        yesAttemptNative,
        yesAlreadyOpen,
    };

    CDocTemplate(UINT idResource, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                 const CRuntimeClass* viewClass);
    ~CDocTemplate() override;

    // Field INDEX of the template's string (empty when it has fewer fields); FALSE then.
    virtual BOOL GetDocString(CString& out, DocStringIndex index) const;
    // yesAlreadyOpen (MATCH set) for a document of this template with that path (ignoring
    // case), yesAttemptNative when the path ends in the filter extension, else
    // yesAttemptForeign.
    virtual Confidence MatchDocType(LPCTSTR path, CDocument*& match);
    // Whether the extension of PATH's file name (from its last dot, dot included) is one of the
    // ";"-separated entries of the filter extension, ignoring case.
    BOOL HasFilterExtension(LPCTSTR path) const;
    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& pos) const = 0;
    virtual void AddDocument(CDocument* doc);
    virtual void RemoveDocument(CDocument* doc);
    virtual CDocument* CreateNewDocument();
    virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL visible = TRUE);
    // A new document (PATH null) or the file at PATH, in a new frame.
    virtual CDocument* OpenDocumentFile(LPCTSTR path, BOOL visible = TRUE) = 0;
    virtual void SetDefaultTitle(CDocument* doc) = 0;
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL endSession);
    virtual void LoadTemplate();

    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    CString m_strDocStrings;
    HMENU m_hMenuShared = nullptr;
    HACCEL m_hAccelTable = nullptr;
};

class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(UINT idResource, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                      const CRuntimeClass* viewClass);
    ~CMultiDocTemplate() override;

    POSITION GetFirstDocPosition() const override;
    CDocument* GetNextDoc(POSITION& pos) const override;
    void AddDocument(CDocument* doc) override;
    void RemoveDocument(CDocument* doc) override;
    CDocument* OpenDocumentFile(LPCTSTR path, BOOL visible = TRUE) override;
    // The strings, and the menu and accelerators its frames show (those of its resource id).
    void LoadTemplate() override;
    // The document name (or "Untitled") followed by the next number: "ENF1", "ENF2" ...
    void SetDefaultTitle(CDocument* doc) override;

    std::vector<CDocument*> m_docList;
    UINT m_nUntitledCount = 0;
};

namespace ly {
// POSITION values for iterating over a vector of pointers: index + 1, null past the end.
template <class T>
POSITION FirstPositionIn(const std::vector<T*>& list) {
    return list.empty() ? nullptr : reinterpret_cast<POSITION>(std::size_t{1});
}
// The element at POS (null past the end or for a null POS); POS moves to the next one.
template <class T>
T* NextIn(const std::vector<T*>& list, POSITION& pos) {
    if (!pos) return nullptr;
    const std::size_t i = reinterpret_cast<std::size_t>(pos) - 1;
    T* item = i < list.size() ? list[i] : nullptr;
    pos = i + 1 < list.size() ? reinterpret_cast<POSITION>(i + 2) : nullptr;
    return item;
}
}  // namespace ly
