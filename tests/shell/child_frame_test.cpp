// The caption of a child frame: the document's title, ":n" when the document has several
// windows (while the caption stays short enough), and the frame's suffix.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "editing/child_frame.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "shell/lyrano_app.h"
#include "shell/main_frame.h"
#include "tests/shell/score_app.h"
#include "tests/support/test_support.h"

namespace child_frame_test {

struct ChildFrame : lytest::StartedApp {};

std::string Caption(CWnd* window) {
    CString text;
    window->GetWindowText(text);
    return text;
}

TEST_F(ChildFrame, ASecondWindowNumbersBothWhileTheCaptionStaysShort) {
    ASSERT_TRUE(app.InitInstance());
    // A MIDI file of format 1 with one note: it opens in a plain child frame, its overview
    // naming the part it shows.
    const unsigned char midi[] = {'M', 'T', 'h', 'd',  0,    0, 0, 6,  0, 1,    0,  1,   0,   120,  //
                                  'M', 'T', 'r', 'k',  0,    0, 0, 12, 0, 0x90, 60, 100, 120, 0x80,
                                  60,  0,   0,   0xFF, 0x2F, 0};
    const auto path = dir / "song.mid";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(midi), sizeof midi);
    CDocument* doc = app.OpenDocumentFile(path.string().c_str());
    ASSERT_NE(doc, nullptr);
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = doc->GetNextView(pos);
    ASSERT_NE(view, nullptr);
    auto* first = dynamic_cast<CChildFrame*>(view->GetParentFrame());
    ASSERT_NE(first, nullptr);
    const std::string part = " : Score Part  1";
    EXPECT_EQ(Caption(first), "song.mid" + part);

    CDocTemplate* tmpl = doc->GetDocTemplate();
    auto* second = dynamic_cast<CChildFrame*>(tmpl->CreateNewFrame(doc, first));
    ASSERT_NE(second, nullptr);
    tmpl->InitialUpdateFrame(second, doc);
    ly::PumpMessages();
    EXPECT_EQ(Caption(first), "song.mid:1" + part);
    EXPECT_EQ(Caption(second), "song.mid:2" + part);

    // The number goes only while the caption stays below 516 characters.
    struct Case {
        std::size_t length;
        std::string number;
    };
    for (const Case& c : {Case{513, ":2"}, Case{514, ""}, Case{515, ""}}) {
        const std::string title(c.length, 't');
        doc->SetTitle(title.c_str());
        doc->UpdateFrameCounts();
        EXPECT_EQ(Caption(second), title + c.number + part) << c.length;
    }
    // The suffix follows.
    second->m_strTitleSuffix = " (read only)";
    doc->SetTitle("song.mid");
    doc->UpdateFrameCounts();
    EXPECT_EQ(Caption(second), "song.mid:2 (read only)");
}

}  // namespace child_frame_test
