/*
 * Exercises message boxes and other prompts through a ScriptedInteractions object, which while it
 * lives hands out queued answers and records what was asked, so no person is needed. A box without
 * a queued answer takes its default button, with or without a script. One test instead switches
 * the interactive UI on and lets a timer destroy the owner of a box that is open.
 */
#include "platform/interaction.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>

#include "platform/stringtable.h"
#include "platform/threads.h"
#include "platform/wnd.h"

namespace {

TEST(MessageBoxes, ScriptedAnswerIsReturnedAndBoxRecorded) {
    ly::ScriptedInteractions script;
    // One answer serves two boxes: the first takes IDNO, the second finds the queue empty and gets
    // the default of MB_OK.
    script.QueueMessageBox(IDNO);
    EXPECT_EQ(AfxMessageBox("Save changes?", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Disk full", "Saving", MB_OK | MB_ICONERROR), IDOK);  // default
    auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Save changes?");
    EXPECT_EQ(boxes[0].caption, ly::ApplicationTitle());
    EXPECT_EQ(boxes[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(boxes[0].result, IDNO);
    EXPECT_EQ(boxes[1].text, "Disk full");
    EXPECT_EQ(boxes[1].caption, "Saving");
    EXPECT_EQ(boxes[1].result, IDOK);
    EXPECT_EQ(script.Pending("MessageBox"), 0);
}

// A shown box whose owner window is destroyed while it waits goes with it and answers as if
// cancelled; nothing is freed twice.
TEST(MessageBoxes, TheOwnerGoesWhileTheBoxIsShown) {
    CWnd owner;
    ASSERT_TRUE(
        owner.CreateEx(0, "LyWnd", "Owner", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    // No script is alive here, so the box really opens. The setting outlasts the call and is
    // switched back below, since the last test expects it off.
    ly::SetInteractiveUi(true);
    // Fires from the event loop that runs while MessageBox waits; without it nothing would end the
    // wait.
    QTimer::singleShot(100, [&] { owner.DestroyWindow(); });
    const int answer = MessageBox(owner.m_hWnd, "Loading", "Score", MB_OKCANCEL);
    ly::SetInteractiveUi(false);
    // The default button of MB_OKCANCEL is OK, so IDCANCEL can only come from the owner's
    // destruction.
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(owner.m_hWnd, nullptr);
}

TEST(MessageBoxes, DefaultAnswerIsTheDefaultButton) {
    struct Case {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONWARNING, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
    };
    ly::ScriptedInteractions script;
    // With nothing queued, the computed default and the box's own answer must agree for each type.
    for (const Case& c : cases) {
        EXPECT_EQ(ly::MessageBoxDefaultAnswer(c.type), c.answer) << c.type;
        EXPECT_EQ(MessageBox(nullptr, "?", "", c.type), c.answer) << c.type;
    }
}

TEST(MessageBoxes, CaptionAndStringIds) {
    ly::ScriptedInteractions script;
    // A null caption becomes "Error", whereas AfxMessageBox in the first test shows the
    // application title.
    MessageBox(nullptr, "x", nullptr, MB_OK);
    AfxMessageBox(57345u, MB_OK);             // an existing string
    AfxMessageBox(0xFFFFFFF0u, MB_OKCANCEL);  // none: empty text
    auto boxes = script.Records();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[1].text, ly::LoadStringById(57345).value());
    EXPECT_EQ(boxes[2].text, "");
}

TEST(MessageBoxes, AskedFromWorkerThread) {
    ly::ScriptedInteractions script;
    script.QueueMessageBox(IDCANCEL);
    std::atomic<int> answer{0};
    struct Asker : CThread {
        std::atomic<int>* answer;
        void Run() override { *answer = MessageBox(nullptr, "Stop?", "Job", MB_OKCANCEL); }
    } t;
    // Set before Start, because Run reads the pointer on the new thread. Wait then makes the
    // answer and the record complete before they are checked.
    t.answer = &answer;
    ASSERT_TRUE(t.Start(false, 0));
    t.Wait();
    EXPECT_EQ(answer.load(), IDCANCEL);
    EXPECT_EQ(script.Records().size(), 1u);
}

TEST(Interactions, ScriptsNestAndAnswerByKind) {
    ly::ScriptedInteractions outer;
    outer.Queue("FileOpen", IDOK, "/tmp/a.enf");
    {
        // The inner script hides the outer one without inheriting its queue, so Take finds
        // nothing; its destructor makes the outer current again with its answer still pending.
        ly::ScriptedInteractions inner;
        EXPECT_EQ(ly::ScriptedInteractions::Current(), &inner);
        EXPECT_FALSE(inner.Take("FileOpen").has_value());
    }
    EXPECT_EQ(ly::ScriptedInteractions::Current(), &outer);
    EXPECT_EQ(outer.Pending("FileOpen"), 1);
    auto a = outer.Take("FileOpen");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->result, IDOK);
    EXPECT_EQ(a->reply, "/tmp/a.enf");
}

TEST(Interactions, UnscriptedBoxInTestApplicationTakesDefault) {
    // Holds only if each earlier test's script has been destroyed.
    ASSERT_EQ(ly::ScriptedInteractions::Current(), nullptr);
    EXPECT_FALSE(ly::IsInteractiveUi());
    EXPECT_EQ(AfxMessageBox("nobody answers", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

}  // namespace
