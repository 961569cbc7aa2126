/*
 * Builds a small MDI application whose objects record what the framework sends them. Command
 * handlers append to one list shared by the process, while a view keeps its updates, activations
 * and scroll codes itself. Constructors map staggered ranges of commands, so a command's number
 * tells which object on the route should take it first. The Framework fixture starts the main
 * frame and then the template, and a derived fixture changes the child frame or view by overriding
 * MakeTemplate.
 */
#pragma once
// A small application for the framework tests: an MDI main frame, a template with a document,
// a child frame and a view that record what reaches them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controlbar.h"
#include "platform/docview.h"
#include "platform/frame.h"
#include "platform/interaction.h"
#include "platform/profile.h"
#include "platform/splitter.h"
#include "platform/winapp.h"
#include "tests/platform/window_fixture.h"
#include "tests/support/test_support.h"

namespace lytest {

// Who took which command, in order.
inline std::vector<std::string>& Trail() {
    // A static inside an inline function is one object for all source files, so handlers and tests
    // see the same list. SetUp clears it.
    static std::vector<std::string> t;
    return t;
}

// The commands 1001..1007: command 1001 + L is handled by the object at level L of the route
// and by every object after it; 1007 by nobody.
constexpr UINT kFirstRouted = 1001;
// The order is that of the command route, and MapRouted compares and counts with the values, so a
// new level has to go in its routing place.
enum Level { kView, kDoc, kTemplate, kChild, kMain, kApp };

// A document has level 1 and so gets 1001 and 1002; 1003 passes the view and the document and is
// first taken by the template. The loop ends at 1001 + 5 = 1006. The callback hands each pair to
// the object's own MapCommand. The handlers keep the name as a pointer, so it must outlive them,
// as the literals used here do.
inline void MapRouted(std::function<void(UINT, std::function<void()>)> map, Level level, const char* name) {
    for (UINT id = kFirstRouted; id <= kFirstRouted + kApp; ++id)
        if (static_cast<int>(id - kFirstRouted) <= static_cast<int>(level))
            map(id, [name, id] { Trail().push_back(std::string(name) + ":" + std::to_string(id)); });
}

class TestDoc : public CDocument {
    DECLARE_DYNCREATE(TestDoc)
public:
    TestDoc() {
        MapRouted([this](UINT id, std::function<void()> f) { MapCommand(id, std::move(f)); }, kDoc, "doc");
    }
    // Lets a test add a handler to an object that already exists, after the routed ones are in
    // place.
    void Map(UINT id, std::function<void()> f) { MapCommand(id, std::move(f)); }
    void MapUI(UINT id, std::function<void(CCmdUI*)> f) { MapUpdateUI(id, std::move(f)); }
};

// Holds plain pointers as they were passed. They serve for comparison and own nothing, so they may
// outlive what they point to.
struct UpdateSeen {
    CView* sender;
    LPARAM hint;
    CObject* object;
};

class TestView : public CView {
    DECLARE_DYNCREATE(TestView)
public:
    TestView() {
        MapRouted([this](UINT id, std::function<void()> f) { MapCommand(id, std::move(f)); }, kView, "view");
    }
    void OnDraw(CDC* dc) override {
        CRect rc;
        GetClientRect(&rc);
        // A plain white background gives grabbed pictures a known colour.
        dc->FillSolidRect(&rc, RGB(255, 255, 255));
    }
    void OnUpdate(CView* sender, LPARAM hint, CObject* object) override {
        // Recorded before the base class runs, so the list keeps the order of arrival even if the
        // base causes further calls.
        updates.push_back({sender, hint, object});
        CView::OnUpdate(sender, hint, object);
    }
    void OnActivateView(BOOL activate, CView* a, CView* d) override {
        activations.push_back(activate);
        CView::OnActivateView(activate, a, d);
    }
    void Map(UINT id, std::function<void()> f) { MapCommand(id, std::move(f)); }
    void MapUI(UINT id, std::function<void(CCmdUI*)> f) { MapUpdateUI(id, std::move(f)); }
    std::vector<UpdateSeen> updates;
    std::vector<BOOL> activations;
    std::vector<UINT> hscrolls;

protected:
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override {
        // In a split frame this bar is shared by the column's panes, so each of them records the
        // code. A scroll message from another bar, or without one, is passed on unrecorded.
        if (bar == GetScrollBarCtrl(SB_HORZ)) hscrolls.push_back(code);
        CView::OnHScroll(code, pos, bar);
    }
};

class TestChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(TestChild)
public:
    TestChild() {
        MapRouted([this](UINT id, std::function<void()> f) { MapCommand(id, std::move(f)); }, kChild,
                  "child");
    }
};

// A child frame split in two rows.
class SplitChild : public CMDIChildWnd {
    // Derives from CMDIChildWnd and not from TestChild, so it maps no routed commands and adds
    // nothing to the trail.
    DECLARE_DYNCREATE(SplitChild)
public:
    CSplitterWnd splitter;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override {
        // Allows at most two rows and one column, with panes of at least 10 by 10 pixels. The
        // context carries the document and view class for the first pane, and a FALSE result makes
        // creating the frame fail.
        return splitter.Create(this, 2, 1, CSize(10, 10), context);
    }
};

class TestTemplate : public CMultiDocTemplate {
public:
    TestTemplate(const CRuntimeClass* frame = RUNTIME_CLASS(TestChild),
                 const CRuntimeClass* view = RUNTIME_CLASS(TestView))
        : CMultiDocTemplate(200, RUNTIME_CLASS(TestDoc), frame, view) {
        // Seven fields separated by line breaks and told apart by position: the empty first one
        // must stay, or the names, filter and extensions would shift. The extension field lists
        // two, .tst and .tes.
        m_strDocStrings = "\nTest\nTest\nTest Files (*.tst)\n.tst;.tes\nTest.Document\nTest Document";
        MapRouted([this](UINT id, std::function<void()> f) { MapCommand(id, std::move(f)); }, kTemplate,
                  "template");
    }
};

class TestMain : public CMDIFrameWnd {
public:
    TestMain() {
        MapRouted([this](UINT id, std::function<void()> f) { MapCommand(id, std::move(f)); }, kMain, "main");
    }
    void Map(UINT id, std::function<void()> f) { MapCommand(id, std::move(f)); }
    void MapUI(UINT id, std::function<void(CCmdUI*)> f) { MapUpdateUI(id, std::move(f)); }
};

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("Lyrano Test") {
        MapRouted([this](UINT id, std::function<void()> f) { MapCommand(id, std::move(f)); }, kApp, "app");
    }
    void Map(UINT id, std::function<void()> f) { MapCommand(id, std::move(f)); }
    void MapUI(UINT id, std::function<void(CCmdUI*)> f) { MapUpdateUI(id, std::move(f)); }
};

// An application with its main frame shown and one template.
struct Framework : ::testing::Test {
    // Declared before the application so that settings go to memory from its construction on, and
    // the profile is destroyed after it.
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    TestApp app;
    // Plain pointer to a heap object; TearDown closes its window through the application, and
    // nothing here deletes it.
    TestMain* main = nullptr;
    TestTemplate* tmpl = nullptr;

    void SetUp() override {
        Trail().clear();
        app.LoadStdProfileSettings(4);
        main = new TestMain;
        ASSERT_TRUE(main->LoadFrame(128));
        app.m_pMainWnd = main;
        main->MoveWindow(0, 0, 800, 600);
        main->ShowWindow(SW_SHOW);
        // Called from SetUp and not from a constructor, so an override in a derived fixture takes
        // effect.
        tmpl = MakeTemplate();
        app.AddDocTemplate(tmpl);
    }
    virtual TestTemplate* MakeTemplate() { return new TestTemplate; }
    void TearDown() override {
        // Documents close first, while the main window that holds their child frames still exists.
        app.CloseAllDocuments(TRUE);
        lytest::CloseMainWindow(app);
    }
    CMDIChildWnd* Active() { return main->MDIGetActive(); }
    // Counts views in the document's order and returns null past the last one, or if the view
    // there isn't a TestView. GetNextView moves the position on, and it becomes null after the
    // last view, which ends the loop.
    TestView* ViewOf(CDocument* doc, int index = 0) {
        POSITION pos = doc->GetFirstViewPosition();
        for (int i = 0; pos; ++i) {
            CView* v = doc->GetNextView(pos);
            if (i == index) return dynamic_cast<TestView*>(v);
        }
        return nullptr;
    }
    CString Title(CWnd* w) {
        CString t;
        w->GetWindowText(t);
        return t;
    }
};

}  // namespace lytest
