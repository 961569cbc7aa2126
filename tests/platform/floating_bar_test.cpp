// A floating bar's small frame follows the bar's size.
#include <gtest/gtest.h>

#include "platform/controlbar.h"
#include "tests/platform/framework_fixture.h"

namespace lytest {
namespace {

TEST_F(Framework, FloatingABarAgainFitsItsFrameToTheBarsNewSize) {
    struct Bar : CControlBar {
        CSize size{80, 24};
        // Ignores its arguments and returns the member, so the test can change the wanted size at
        // will.
        CSize CalcDynamicLayout(int, DWORD) override { return size; }
    };
    Bar bar;
    bar.m_dwStyle = CBRS_TOP | CBRS_SIZE_DYNAMIC;
    ASSERT_TRUE(bar.CreateEx(0, "LyWnd", "Bar", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, main->m_hWnd,
                             reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(700))));
    bar.EnableDocking(0);
    main->FloatControlBar(&bar, CPoint(300, 300));
    ASSERT_TRUE(bar.IsFloating());
    CRect rc;
    bar.GetWindowRect(&rc);
    EXPECT_EQ(rc.Size(), CSize(80, 24));
    // The frame is remembered so that the second float can be shown to reuse it rather than create
    // another.
    HWND mini = ::GetAncestorTopLevel(bar.m_hWnd);
    CRect before;
    ::GetWindowRect(mini, &before);

    // The bar's contents grew (buttons added after it was floated): floating it again fits.
    bar.size = CSize(120, 64);
    main->FloatControlBar(&bar, CPoint(320, 310));
    EXPECT_EQ(::GetAncestorTopLevel(bar.m_hWnd), mini);
    bar.GetWindowRect(&rc);
    EXPECT_EQ(rc.Size(), CSize(120, 64));
    CRect after;
    ::GetWindowRect(mini, &after);
    // Differences cancel out the frame's own border and caption: the width grows by 120 - 80 and
    // the height by 64 - 24, both 40. The position moves by 320 - 300 and 310 - 300.
    EXPECT_EQ(after.Width() - before.Width(), 40);
    EXPECT_EQ(after.Height() - before.Height(), 40);
    EXPECT_EQ(after.TopLeft() - before.TopLeft(), CSize(20, 10));
    // The bar is a local object, so its window is destroyed before the object ends.
    bar.DestroyWindow();
}

}  // namespace
}  // namespace lytest
