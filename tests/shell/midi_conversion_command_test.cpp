// Edit > Convert MIDI to ENF from the program's side: a MIDI file opened, the options dialog
// answered, and the new score document that comes of it; the MIDI document stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "midi/model/midi.h"
#include "midi/model/midifilewriter.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/score_renderer.h"
#include "score/part.h"
#include "score/score.h"
#include "tests/shell/score_app.h"

namespace midi_conversion_command_test {

using Bytes = std::vector<std::uint8_t>;

constexpr UINT kConvert = 32890;
constexpr UINT kDialog = 178;

Bytes TwoBars() { return lytest::TwoNoteSong(); }

// The notes of MIDI's tracks as (track, start tick, tied length, key), chain heads only.
struct Note {
    int track;
    std::int32_t tick, length, key;
    bool operator==(const Note&) const = default;
};
std::vector<Note> NotesOf(CMidi& midi) {
    std::vector<Note> out;
    CMidiPart* part = midi.GetPart(0);
    for (int t = 0; t < part->GetTrackCount(); ++t)
        for (CMidiMeasure* m = part->GetTrack(t)->GetFirstMeasure(); m; m = m->GetNext())
            for (CMidiTrackEvent* e : m->GetEvents())
                if (CMidiNote* n = NoteCast(e);
                    n && n->GetStatusField() == kStatusNoteOn && !n->GetTiedPrev())
                    out.push_back({t, m->GetStartTick() + n->GetWrittenOffset(),
                                   n->GetTiedDuration(kModeWritten), n->GetKey()});
    return out;
}

Bytes Written(CMidi& midi) {
    CMidiFileWriter writer(&midi);
    EXPECT_TRUE(writer.Build(true));
    return writer.GetBytes();
}

struct ConvertCommand : lytest::FramedApp {
    void SetUp() override {
        lytest::FramedApp::SetUp();
        ly::InstallScoreMidiRenderer();
    }
    void Convert() {
        frame->SendMessage(WM_COMMAND, kConvert, 0);
        ly::PumpMessages();
    }
    // The open document that is not DOC, or null.
    CLyrano4Doc* Other(const CLyrano4Doc* doc) {
        for (POSITION t = app.GetFirstDocTemplatePosition(); t;) {
            CDocTemplate* tmpl = app.GetNextDocTemplate(t);
            for (POSITION d = tmpl->GetFirstDocPosition(); d;)
                if (auto* other = dynamic_cast<CLyrano4Doc*>(tmpl->GetNextDoc(d)); other && other != doc)
                    return other;
        }
        return nullptr;
    }
};

TEST_F(ConvertCommand, TheMidiFileBecomesAScoreOfTheSameNotesAndTheFileStaysAsItWas) {
    CLyrano4Doc* midiDoc = OpenMidiBytes(TwoBars());
    ASSERT_NE(midiDoc, nullptr);
    EXPECT_EQ(lytest::CommandEnabled(*midiDoc, kConvert), TRUE);
    const Bytes before = Written(*midiDoc->GetMidi());
    script.QueueDialog(ly::DialogAnswer(kDialog).Press(IDOK));
    Convert();
    EXPECT_EQ(script.PendingDialogs(), 0);
    CLyrano4Doc* scoreDoc = Other(midiDoc);
    ASSERT_NE(scoreDoc, nullptr);
    ASSERT_TRUE(scoreDoc->HasOwnScore());
    ASSERT_EQ(scoreDoc->GetScore()->GetPartCount(), 1);
    // The score's own MIDI data, rendered from the notation, plays the file's notes: the
    // dotted quarter, and the half tied to an eighth.
    const std::vector<Note> expected = {{1, 0, 180, 60}, {1, 480, 300, 64}};
    EXPECT_EQ(NotesOf(*scoreDoc->GetMidi()), expected);
    // The converted score's own MIDI document is not one to convert again.
    EXPECT_EQ(lytest::CommandEnabled(*scoreDoc, kConvert), FALSE);
    EXPECT_EQ(Written(*midiDoc->GetMidi()), before);
    EXPECT_FALSE(midiDoc->IsModified());
}

// Five notes of five lengths from one start, converted with four voices: four voices hold four of
// them, and the conversion says that the fifth was left out.
TEST_F(ConvertCommand, ANoteNoVoiceCanHoldIsReported) {
    const Bytes conductor = {0, 0xFF, 0x51, 3,  0x07, 0xA1, 0x20, 0,    0xFF, 0x58,
                             4, 4,    2,    24, 8,    0,    0xFF, 0x2F, 0};
    const Bytes piano = {0,  0x90, 60,   90,   0,  0x90, 62,   90,   0,  0x90, 64,   90,   0,    0x90, 65,
                         90, 0,    0x90, 67,   90, 60,   0x80, 67,   0,  60,   0x80, 65,   0,    120,  0x80,
                         64, 0,    120,  0x80, 62, 0,    120,  0x80, 60, 0,    0,    0xFF, 0x2F, 0};
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 120};
    for (const Bytes* track : {&conductor, &piano}) {
        file.insert(file.end(), {'M', 'T', 'r', 'k', 0, 0, 0, std::uint8_t(track->size())});
        file.insert(file.end(), track->begin(), track->end());
    }
    CLyrano4Doc* midiDoc = OpenMidiBytes(file);
    ASSERT_NE(midiDoc, nullptr);
    constexpr int kVoicesList = 1140;
    script.QueueDialog(ly::DialogAnswer(kDialog).Select(kVoicesList, 3).Press(IDOK));
    Convert();
    ASSERT_NE(Other(midiDoc), nullptr);
    const std::vector<ly::Interaction> boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Notes left out of the score because all four voices sounded where they start: 1.");
}

TEST_F(ConvertCommand, CancelMakesNoDocument) {
    CLyrano4Doc* midiDoc = OpenMidiBytes(TwoBars());
    ASSERT_NE(midiDoc, nullptr);
    script.QueueDialog(ly::DialogAnswer(kDialog).Press(IDCANCEL));
    Convert();
    EXPECT_EQ(Other(midiDoc), nullptr);
    EXPECT_EQ(app.GetOpenDocumentCount(), 1);
}

// The task window's "MIDI to Score": the MIDI file chosen in the Open dialog opens and its view
// asks for the conversion at once; the converted score shows in a page view.
TEST_F(ConvertCommand, TheMidiToScoreTaskOpensAndConvertsTheChosenFile) {
    {
        const Bytes bytes = TwoBars();
        std::ofstream(dir / "song.mid", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    script.QueueDialog(ly::DialogAnswer("FileOpen")
                           .SetText(1137, dir.path().string())
                           .SetText(1152, "song.mid")
                           .Press(IDOK));
    script.QueueDialog(ly::DialogAnswer(kDialog).Press(IDOK));
    frame->SendMessage(WM_COMMAND, CLyrano4App::kOpenMidiAndConvert, 0);
    ly::PumpMessages();
    EXPECT_EQ(script.PendingDialogs(), 0);
    EXPECT_EQ(app.m_dwAppFlags & APPF_CONVERT_AFTER_OPEN, 0u);
    ASSERT_EQ(app.GetOpenDocumentCount(), 2);
    POSITION pos = app.m_pScoreTemplate->GetFirstDocPosition();
    auto* scoreDoc = pos ? dynamic_cast<CLyrano4Doc*>(app.m_pScoreTemplate->GetNextDoc(pos)) : nullptr;
    ASSERT_NE(scoreDoc, nullptr);
    ASSERT_TRUE(scoreDoc->HasOwnScore());
    const std::vector<Note> expected = {{1, 0, 180, 60}, {1, 480, 300, 64}};
    EXPECT_EQ(NotesOf(*scoreDoc->GetMidi()), expected);
    POSITION view = scoreDoc->GetFirstViewPosition();
    EXPECT_NE(dynamic_cast<CLyrano4View*>(view ? scoreDoc->GetNextView(view) : nullptr), nullptr);
}

// Three files of the shared collection, converted with the dialog's defaults, as the musician
// sees their first page (test-output/converted-*.png).
TEST_F(ConvertCommand, ConvertedFilesShowTheirFirstPage) {
    const std::filesystem::path dir =
        std::filesystem::path(LYRANO_SHARED_DIR) / "data" / "midi-edge-cases" / "midi";
    for (const char* name : {"test-c-major-scale", "test-karaoke-kar", "test-multichannel-chords-0"}) {
        SCOPED_TRACE(name);
        std::ifstream in(dir / (std::string(name) + ".mid"), std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        CLyrano4Doc* midiDoc = OpenMidiBytes(bytes);
        ASSERT_NE(midiDoc, nullptr);
        script.QueueDialog(ly::DialogAnswer(kDialog).Press(IDOK));
        Convert();
        CLyrano4Doc* scoreDoc = Other(midiDoc);
        ASSERT_NE(scoreDoc, nullptr);
        lytest::SaveFirstPage(*frame, scoreDoc, std::string("converted-") + name + ".png");
        app.CloseAllDocuments(TRUE);
        ly::PumpMessages();
    }
}

}  // namespace midi_conversion_command_test
