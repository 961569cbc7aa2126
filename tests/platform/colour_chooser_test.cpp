#include "platform/colour_chooser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <memory>

#include "platform/interaction.h"
#include "platform/messages.h"
#include "tests/platform/dialog_shot.h"

namespace {

TEST(CustomColors, StartsWithSevenPaleColours) {
    ly::CustomColorTable t;
    EXPECT_EQ(t.Colors()[0], RGB(255, 255, 240));
    EXPECT_EQ(t.Colors()[6], RGB(240, 240, 240));
    EXPECT_EQ(t.Colors()[7], 0xFFFFFFFFu);
    EXPECT_EQ(t.Colors()[15], 0xFFFFFFFFu);
}

TEST(CustomColors, KnownColourLeavesTableAndNewOnesFillFreeEntriesThenEntryZero) {
    auto table = std::make_shared<ly::CustomColorTable>();
    ly::ScopedService<ly::CustomColorsService> guard(table);
    const auto before = table->Colors();
    EXPECT_EQ(AddCustomColor(RGB(240, 255, 240)), 1);
    EXPECT_EQ(table->Colors(), before);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(AddCustomColor(RGB(i, 0, 0)), 0);
    EXPECT_EQ(table->Colors()[7], RGB(0, 0, 0));
    EXPECT_EQ(table->Colors()[15], RGB(8, 0, 0));
    EXPECT_EQ(AddCustomColor(RGB(1, 2, 3)), 0);
    EXPECT_EQ(table->Colors()[0], RGB(1, 2, 3));
    EXPECT_EQ(AddCustomColor(RGB(4, 5, 6)), 0);
    EXPECT_EQ(table->Colors()[0], RGB(4, 5, 6));  // every further new colour replaces entry 0
    EXPECT_EQ(AddCustomColor(0xFFFFFFFFu), 0);    // a free marker is never "already there"
}

// The chooser opens on the initial colour with the shared table as its custom colours; the
// initial colour and the one chosen with OK join the table, a cancelled choice does not.
TEST(ColourChooser, SharesTheTableAndAddsItsColours) {
    auto table = std::make_shared<ly::CustomColorTable>();
    ly::ScopedService<ly::CustomColorsService> guard(table);
    ly::ScriptedInteractions script;
    script.QueueDialog(
        ly::DialogAnswer("Color").SetText(706, "10").SetText(707, "20").SetText(708, "30").Press(IDOK));
    CLYColorDlg dlg(0x01000000 | RGB(200, 0, 0));
    EXPECT_EQ(dlg.m_cc.lpCustColors, table->Data());
    EXPECT_EQ(table->Colors()[7], 0x01000000 | RGB(200, 0, 0));
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetColor(), RGB(10, 20, 30));
    EXPECT_EQ(table->Colors()[8], RGB(10, 20, 30));
    script.QueueDialog(ly::DialogAnswer("Color").SetText(706, "99").Press(IDCANCEL));
    CLYColorDlg other(RGB(10, 20, 30));
    EXPECT_EQ(other.DoModal(), IDCANCEL);
    EXPECT_EQ(table->Colors()[9], ly::CustomColorTable::kFree);
}

// A picture of the chooser as the user sees it, with the shared custom colours:
// test-output/colour_chooser.png. Closed with Cancel, it adds nothing.
TEST(ColourChooser, Screenshot) {
    auto table = std::make_shared<ly::CustomColorTable>();
    ly::ScopedService<ly::CustomColorsService> guard(table);
    ly::SetInteractiveUi(true);
    QImage image;
    QTimer poll;
    poll.setInterval(50);
    DWORD seen = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        if (!seen) seen = GetTickCount();
        if (GetTickCount() - seen < 300) return;
        image = lytest::ShotOfWidget(dialog);
        dialog->reject();
    });
    poll.start();
    CLYColorDlg dlg(RGB(40, 90, 200));
    const INT_PTR result = dlg.DoModal();
    poll.stop();
    ly::SetInteractiveUi(false);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(table->Colors()[8], ly::CustomColorTable::kFree);
    lytest::SaveShot(image, "colour_chooser.png");
}

}  // namespace
