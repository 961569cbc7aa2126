// The step-time keypad: its keyboard table, its buttons (hit tests, keys, the chosen note value),
// the mouse's press and release, the keys it takes from the message loop while a recorder
// records in step time and only then, the window sized to its picture, and a picture of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialogs/step_keypad.h"
#include "midi/model/midi_services.h"
#include "midi/performance/playback_settings.h"
#include "midi/performance/player.h"
#include "midi/performance/recorder.h"
#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/services.h"
#include "platform/wnd.h"
#include "tests/midi/midi_fixture.h"
#include "tests/performance/transport_stub.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/test_support.h"

namespace step_keypad_test {

constexpr int kCtrl = 1;

// A MIDI document of four 4/4 columns at 480 ticks a quarter, its player current in a stand-in
// playback window, and the program's keypad maker.
struct StepRecording : ::testing::Test {
    miditest::Document doc;
    playertest::Transport transport;
    ly::ScopedService<ly::MidiPlaybackService> window{&transport};
    ly::ScopedService<ly::MidiPlayerFactoryService> factory{&CMidiPlayer::Create};
    CMidiPlayer* player = nullptr;

    void SetUp() override {
        SetStepKeypadFactory(&MakeStepKeypad);
        doc.midi.SetTicksPerQuarter(480);
        CMidiPart* part = doc.MakePart(2, 4);
        player = dynamic_cast<CMidiPlayer*>(doc.midi.GetPlayer(true));
        ASSERT_NE(player, nullptr);
        transport.SetPlayer(player);
        player->GetRecorder()->SetSingleTarget(part->GetTrack(1));
    }
    void TearDown() override {
        transport.Stop();
        ly::SetKeyStateForTest(VK_CONTROL, false);
        SetStepKeypadFactory(nullptr);
    }
    CMidiRecorder* Recorder() const { return player->GetRecorder(); }
    CStepRecWnd* Keypad() const { return dynamic_cast<CStepRecWnd*>(Recorder()->GetKeypad()); }
    CBtnBmpStatic& Strip() const { return Keypad()->GetPicture(); }
    // The step value as "numerator/denominator" of a quarter.
    std::string Step() const {
        return std::to_string(Recorder()->GetStepNumerator()) + "/" +
               std::to_string(Recorder()->GetStepDenominator());
    }
    BOOL Message(UINT message, WPARAM wParam) {
        MSG msg{nullptr, message, wParam, 0, 0};
        return StepKeypadPreTranslate(&msg);
    }
    void Mouse(UINT message, int x, int y, WPARAM flags) {
        ::SendMessage(Strip().GetSafeHwnd(), message, flags, MAKELPARAM(x, y));
    }
};

TEST(StepKeypad, KeyToCommandTable) {
    struct Row {
        int code;
        bool ctrl;
        int command;
    };
    const Row rows[] = {
        {VK_LEFT, false, 324},    {VK_LEFT, true, 326},      {'%', false, 324},
        {'%', true, 326},         {VK_RIGHT, false, 325},    {VK_RIGHT, true, 327},
        {'\'', false, 325},       {VK_RETURN, false, 325},   {VK_RETURN, true, 325},
        {VK_ADD, false, 327},     {'k', false, 327},         {VK_DELETE, false, 323},
        {'.', false, 323},        {VK_DECIMAL, false, 323},  {'n', false, 323},
        {'9', false, 315},        {VK_NUMPAD9, false, 315},  {'i', false, 315},
        {VK_NUMPAD0, false, 316}, {'`', false, 316},         {VK_NUMPAD1, false, 317},
        {'a', false, 317},        {'b', false, 318},         {'c', false, 319},
        {'d', false, 320},        {'e', false, 321},         {VK_NUMPAD6, false, 322},
        {'f', false, 322},        {VK_NUMPAD7, false, 313},  {'g', false, 313},
        {VK_NUMPAD8, false, 314}, {'h', false, 314},         {VK_MULTIPLY, false, 311},
        {'j', false, 311},        {VK_SUBTRACT, false, 312}, {'m', false, 312},
        {VK_DIVIDE, false, 310},  {'o', false, 310},         {'l', false, 0},
        {'1', false, 0},          {'8', false, 0},           {'A', false, 0},
        {VK_UP, false, 0},        {VK_ESCAPE, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("code " + std::to_string(row.code) + (row.ctrl ? " with Ctrl" : ""));
        ly::SetKeyStateForTest(VK_CONTROL, row.ctrl);
        EXPECT_EQ(StepKeyToCommand(row.code), row.command);
    }
    ly::SetKeyStateForTest(VK_CONTROL, false);
}

TEST(StepKeypad, ButtonsByPointAndByKey) {
    CStepRecWnd keypad;
    CBtnBmpStatic& strip = keypad.GetPicture();
    ASSERT_EQ(strip.GetButtonCount(), 20);
    struct Hit {
        int x, y, index;
    };
    const Hit hits[] = {
        {175, 30, 0},  {150, 14, 0},   {199, 30, -1},  {120, 30, -1},  {125, 75, 3},   {274, 40, 2},
        {274, 80, 19}, {274, 125, -1}, {274, 200, 16}, {150, 217, 12}, {224, 217, 13}, {20, 60, 14},
        {70, 70, 15},  {20, 160, 17},  {70, 170, 18},  {47, 60, -1},   {298, 100, -1}, {125, 175, 9},
    };
    for (const Hit& h : hits) EXPECT_EQ(strip.HitTest(h.x, h.y), h.index) << h.x << ", " << h.y;
    struct Key {
        int key, ctrl, index;
    };
    const Key keys[] = {{VK_LEFT, 0, 14},      {VK_LEFT, kCtrl, 17},   {VK_RIGHT, 0, 15},
                        {VK_RIGHT, kCtrl, 18}, {VK_RETURN, 0, 16},     {VK_ADD, 0, 19},
                        {VK_DECIMAL, 0, 13},   {VK_DELETE, 0, -1},     {'9', 0, -1},
                        {VK_NUMPAD2, 0, 10},   {VK_NUMPAD9, kCtrl, -1}};
    for (const Key& k : keys)
        EXPECT_EQ(strip.FindButton(k.key, k.ctrl), k.index) << k.key << " ctrl " << k.ctrl;
}

// Keypad 2 starts chosen; a note-value key becomes the chosen one at key-down, a move key only
// shows pressed while it is down.
TEST(StepKeypad, KeysPressButtonsAndChooseNoteValues) {
    CStepRecWnd keypad;
    CBtnBmpStatic& strip = keypad.GetPicture();
    EXPECT_EQ(strip.GetChosen(), 10);
    struct Step {
        int key, ctrl;
        BOOL down;
        int pressed, chosen;
    };
    const Step steps[] = {
        {VK_NUMPAD1, 0, TRUE, 9, 9},     {VK_NUMPAD1, 0, FALSE, -1, 9}, {VK_RETURN, 0, TRUE, 16, 9},
        {VK_RETURN, 0, FALSE, -1, 9},    {VK_LEFT, kCtrl, TRUE, 17, 9}, {VK_RIGHT, kCtrl, TRUE, 18, 9},
        {VK_RIGHT, kCtrl, FALSE, -1, 9}, {VK_DIVIDE, 0, TRUE, 0, 0},    {VK_DELETE, 0, TRUE, 0, 0},
        {VK_NUMPAD0, 0, TRUE, 12, 12},   {VK_DECIMAL, 0, TRUE, 13, 12},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("key " + std::to_string(s.key) + (s.down ? " down" : " up"));
        strip.PressKey(s.key, s.ctrl, s.down);
        EXPECT_EQ(strip.GetKeyPressed(), s.pressed);
        EXPECT_EQ(strip.GetChosen(), s.chosen);
    }
}

// A press sends nothing; the release over the pressed button sends its command, and only then
// does a note value become the chosen one. Dragged off, the release sends nothing; dragged back
// before the release, it sends.
TEST_F(StepRecording, MouseSendsOnReleaseOverThePressedButton) {
    transport.Record(kRecordStepTime);
    ASSERT_NE(Keypad(), nullptr);
    ASSERT_TRUE(::IsWindow(Strip().GetSafeHwnd()));
    EXPECT_EQ(Step(), "1/1");

    // Keypad 3 (319, an eighth) pressed, dragged onto keypad 2 and released there.
    Mouse(WM_LBUTTONDOWN, 225, 175, MK_LBUTTON);
    EXPECT_EQ(Strip().GetMousePressed(), 11);
    EXPECT_TRUE(Strip().IsPressedInside());
    EXPECT_EQ(Strip().GetChosen(), 10) << "not chosen at the press";
    Mouse(WM_MOUSEMOVE, 175, 175, MK_LBUTTON);
    EXPECT_FALSE(Strip().IsPressedInside());
    Mouse(WM_LBUTTONUP, 175, 175, 0);
    EXPECT_EQ(Step(), "1/1");
    EXPECT_EQ(Strip().GetChosen(), 10);
    EXPECT_EQ(Strip().GetMousePressed(), -1);
    EXPECT_EQ(Strip().GetHover(), 10);

    // Pressed, dragged off and back, released over it.
    Mouse(WM_LBUTTONDOWN, 225, 175, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 60, 120, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 230, 180, MK_LBUTTON);
    EXPECT_TRUE(Strip().IsPressedInside());
    Mouse(WM_LBUTTONUP, 230, 180, 0);
    EXPECT_EQ(Step(), "1/2");
    EXPECT_EQ(Strip().GetChosen(), 11);

    // A move button sends its move and leaves the chosen value: keypad + (327) to the next bar.
    Mouse(WM_LBUTTONDOWN, 274, 80, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 274, 80, 0);
    EXPECT_EQ(player->GetPosition(), 1920);
    EXPECT_EQ(Strip().GetChosen(), 11);
    // The right-arrow button sends what Enter sends: the next beat.
    Mouse(WM_LBUTTONDOWN, 70, 70, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 70, 70, 0);
    EXPECT_EQ(player->GetPosition(), 2400);

    // Without the button the mouse only shows which key it is over.
    Mouse(WM_MOUSEMOVE, 125, 125, 0);
    EXPECT_EQ(Strip().GetHover(), 6);
    Mouse(WM_MOUSEMOVE, 60, 120, 0);
    EXPECT_EQ(Strip().GetHover(), -1);
    EXPECT_EQ(Step(), "1/2");

    // A keypad that is not the current recorder's sends nothing.
    CStepRecWnd other;
    HWND strip = other.GetPicture().GetSafeHwnd();
    ::SendMessage(strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(125, 175));
    ::SendMessage(strip, WM_LBUTTONUP, 0, MAKELPARAM(125, 175));
    EXPECT_EQ(other.GetPicture().GetChosen(), 9);
    EXPECT_EQ(Step(), "1/2");
}

// While step time records, the keypad's keys, characters and commands go to the recorder and
// are taken; a key-up only lets its button go.
TEST_F(StepRecording, KeysGoToTheRecorderWhileStepTimeRecords) {
    transport.Record(kRecordStepTime);
    ASSERT_NE(Keypad(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(Keypad()->GetSafeHwnd()));

    EXPECT_TRUE(Message(WM_CHAR, 'a'));  // as keypad 1: a half
    EXPECT_EQ(Step(), "2/1");
    EXPECT_EQ(Strip().GetKeyPressed(), 9);
    EXPECT_EQ(Strip().GetChosen(), 9);
    EXPECT_TRUE(Message(WM_KEYDOWN, VK_NUMPAD7));  // a dotted half
    EXPECT_EQ(Step(), "3/1");
    EXPECT_TRUE(Message(WM_KEYUP, VK_NUMPAD7));
    EXPECT_EQ(Step(), "3/1");
    EXPECT_EQ(Strip().GetKeyPressed(), -1);

    EXPECT_TRUE(Message(WM_KEYDOWN, VK_RETURN));  // the next beat
    EXPECT_EQ(player->GetPosition(), 480);
    EXPECT_EQ(Strip().GetKeyPressed(), 16);
    EXPECT_TRUE(Message(WM_KEYUP, VK_RETURN));
    EXPECT_TRUE(Message(WM_KEYDOWN, VK_RIGHT));  // the next beat again
    EXPECT_EQ(player->GetPosition(), 960);
    EXPECT_EQ(Strip().GetKeyPressed(), 15);
    ly::SetKeyStateForTest(VK_CONTROL, true);
    EXPECT_TRUE(Message(WM_KEYDOWN, VK_RIGHT));  // the next bar
    EXPECT_EQ(player->GetPosition(), 1920);
    EXPECT_EQ(Strip().GetKeyPressed(), 18);
    EXPECT_TRUE(Message(WM_KEYDOWN, VK_LEFT));  // back a bar
    EXPECT_EQ(player->GetPosition(), 0);
    EXPECT_EQ(Strip().GetKeyPressed(), 17);
    ly::SetKeyStateForTest(VK_CONTROL, false);

    EXPECT_TRUE(Message(WM_COMMAND, 318));
    EXPECT_EQ(Step(), "1/1");
    EXPECT_FALSE(Message(WM_CHAR, 'l'));
    EXPECT_FALSE(Message(WM_KEYDOWN, 'A'));
    EXPECT_FALSE(Message(WM_COMMAND, 309));
    EXPECT_FALSE(Message(WM_LBUTTONDOWN, 0));
}

// Once step time stops, the keypad still exists but every key, character and command goes on
// to the windows; so does everything while another kind of recording runs.
TEST_F(StepRecording, NothingIsTakenOutsideStepTime) {
    transport.Record(kRecordStepTime);
    ASSERT_NE(Keypad(), nullptr);
    transport.Stop();
    ASSERT_NE(Keypad(), nullptr);
    EXPECT_FALSE(::IsWindowVisible(Keypad()->GetSafeHwnd()));
    const int chosen = Strip().GetChosen();
    for (UINT message : {WM_KEYDOWN, WM_KEYUP, WM_CHAR}) {
        for (WPARAM code : {WPARAM{VK_RETURN}, WPARAM{'a'}, WPARAM{VK_NUMPAD4}, WPARAM{'.'}, WPARAM{VK_LEFT}})
            EXPECT_FALSE(Message(message, code)) << message << " " << code;
    }
    EXPECT_FALSE(Message(WM_COMMAND, 318));
    EXPECT_EQ(Strip().GetChosen(), chosen);
    EXPECT_EQ(Strip().GetKeyPressed(), -1);

    transport.Record(kRecordRealTime);
    EXPECT_FALSE(Message(WM_CHAR, 'a'));
    EXPECT_FALSE(Message(WM_KEYDOWN, VK_RETURN));
}

TEST_F(StepRecording, NoKeypadTakesNothing) {
    SetStepKeypadFactory(nullptr);
    transport.Record(kRecordStepTime);
    EXPECT_EQ(Recorder()->GetKeypad(), nullptr);
    EXPECT_FALSE(Message(WM_CHAR, 'a'));
    EXPECT_EQ(Step(), "1/1");
}

// Close keeps the check box's state and hides the window; once checked, the recorder's next
// step recording leaves it hidden.
TEST_F(StepRecording, CloseHidesAndKeepsTheCheckBox) {
    transport.Record(kRecordStepTime);
    ASSERT_NE(Keypad(), nullptr);
    HWND h = Keypad()->GetSafeHwnd();
    EXPECT_EQ(dlgprobe::Text(h, CCheckedWindow::kCheck), "Do not display this window in the future");
    ::CheckDlgButton(h, CCheckedWindow::kCheck, BST_CHECKED);
    ::SendMessage(h, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(::IsWindow(h));
    EXPECT_FALSE(::IsWindowVisible(h));
    EXPECT_EQ(Keypad()->GetCheck(), 1);
    transport.Stop();
    transport.Record(kRecordStepTime);
    EXPECT_FALSE(::IsWindowVisible(h));
    EXPECT_TRUE(Message(WM_CHAR, 'b')) << "the keys work without the window";
}

// The picture control takes the picture's 300 x 236 pixels from its place in the layout; Close
// moves by the change of its right and bottom edges, the check box moves down and widens, and
// the window grows by as much.
TEST(StepKeypad, WindowTakesThePictureSize) {
    CStepRecWnd keypad;
    HWND h = keypad.GetSafeHwnd();
    ASSERT_TRUE(::IsWindow(h));
    EXPECT_FALSE(::IsWindowVisible(h));
    EXPECT_EQ(dlgprobe::Text(h, 0), "");
    char title[64] = {};
    ::GetWindowText(h, title, sizeof title);
    EXPECT_STREQ(title, "Step Time Recording Keyboard");

    // A control's place in pixels: its corner and its size are converted each on its own.
    auto layout = [&](int x, int y, int w, int hgt) {
        CRect corner(x, y, x, y), size(0, 0, w, hgt);
        ::MapDialogRect(h, &corner);
        ::MapDialogRect(h, &size);
        return CRect(corner.left, corner.top, corner.left + size.Width(), corner.top + size.Height());
    };
    auto placed = [&](int id) { return dlgprobe::RectIn(h, ::GetDlgItem(h, id)); };
    const CRect picture = layout(7, 7, 195, 90);
    const int dx = picture.left + 300 - picture.right;
    const int dy = picture.top + 236 - picture.bottom;
    EXPECT_EQ(placed(CCheckedWindow::kPicture),
              CRect(picture.left, picture.top, picture.left + 300, picture.top + 236));
    CRect close = layout(152, 104, 50, 14);
    close.OffsetRect(dx, dy);
    EXPECT_EQ(placed(IDCANCEL), close);
    CRect check = layout(7, 106, 140, 10);
    check.OffsetRect(0, dy);
    check.right += dx;
    EXPECT_EQ(placed(CCheckedWindow::kCheck), check);
    CRect client;
    ::GetClientRect(h, &client);
    const CRect whole = layout(0, 0, 209, 127);
    EXPECT_EQ(client.Width(), whole.Width() + dx);
    EXPECT_EQ(client.Height(), whole.Height() + dy);
}

TEST(StepKeypad, NoWindowWithoutItsPicture) {
    CCheckedWindow window;
    EXPECT_FALSE(window.CreateWithBitmap(CStepRecWnd::kTitle, CStepRecWnd::kCheckText, 1, TRUE));
    EXPECT_EQ(window.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(window.CreateWithBitmap(1, CStepRecWnd::kCheckText, CStepRecWnd::kBitmap, TRUE));
    EXPECT_EQ(window.GetSafeHwnd(), nullptr);
}

// Picture: test-output/step_keypad.png, with keypad 3 chosen, Enter held down and the mouse over
// the next-bar key.
TEST_F(StepRecording, Screenshot) {
    transport.Record(kRecordStepTime);
    ASSERT_NE(Keypad(), nullptr);
    HWND h = Keypad()->GetSafeHwnd();
    ::SetWindowPos(h, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Mouse(WM_LBUTTONDOWN, 225, 175, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 225, 175, 0);
    EXPECT_TRUE(Message(WM_KEYDOWN, VK_RETURN));
    Mouse(WM_MOUSEMOVE, 274, 80, 0);
    EXPECT_EQ(Strip().GetChosen(), 11);
    EXPECT_EQ(Strip().GetHover(), 19);
    ly::PumpMessages();
    const std::string path = (lytest::OutputDir() / "step_keypad.png").string();
    ASSERT_TRUE(ly::SaveWindowPicture(h, path));

    // Pressed: grey left and top edges, white right and bottom; raised the other way round.
    CBitmap shot;
    ASSERT_TRUE(shot.LoadFromFile(path));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap* old = dc.SelectObject(&shot);
    const CRect strip = dlgprobe::RectIn(h, Strip().GetSafeHwnd());
    auto pixel = [&](int x, int y) { return dc.GetPixel(strip.left + x, strip.top + y); };
    constexpr COLORREF kWhite = RGB(255, 255, 255), kGrey = RGB(128, 128, 128);
    struct Edge {
        const char* what;
        int x, y;
        COLORREF colour;
    };
    const Edge edges[] = {
        {"keypad 3 (chosen) left", 200, 170, kGrey},
        {"keypad 3 top", 220, 150, kGrey},
        {"keypad 3 right", 249, 170, kWhite},
        {"keypad 3 bottom", 220, 199, kWhite},
        {"Enter (held) left", 250, 180, kGrey},
        {"Enter bottom", 270, 234, kWhite},
        {"+ (under the mouse) left", 250, 90, kWhite},
        {"+ top", 270, 50, kWhite},
        {"+ right", 298, 90, kGrey},
        {"+ bottom", 270, 124, kGrey},
    };
    for (const Edge& e : edges) EXPECT_EQ(pixel(e.x, e.y), e.colour) << e.what;
    dc.SelectObject(old);
}

}  // namespace step_keypad_test
