// Saving and exporting a score document: which writer each export type reaches, what is asked,
// which settings are read and written, and what happens to the document afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "platform/checked_message_box.h"
#include "platform/files.h"
#include "platform/interaction.h"
#include "platform/profile.h"
#include "score/barline.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "tests/support/test_support.h"

namespace exportdispatch {

using Bytes = std::vector<std::uint8_t>;

// Builds small documents in memory, exports them through ExportAs or ExportMidiForCd and checks
// the bytes on disk, the recorded dialogs, the settings and the document's own state. ExportDoc
// supplies either a score with a linked MIDI side or a MIDI side alone, both with one note whose
// performed and written times differ, so NoteOnDelta can tell from a file which times were
// written. The fixture holds the application, a memory profile, the recent file list and the
// interaction script. Tests that count boxes row by row open a script of their own inside the
// loop.
const char kPartsText[] = "This ENF contains 3 score parts.\nEach one will be saved in a separate file.";

Bytes ReadBytes(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty vector, so callers check the size before they
    // index into the bytes.
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// The delta time before the first note-on of a MIDI file (the test note is the only one).
int NoteOnDelta(const Bytes& file) {
    // Event data starts at byte 22, after the 14-byte file header and the 8-byte track header. The
    // pair 0x90 0x3C is a note-on on channel 0 for key 60, and the byte before it is the whole
    // delta as long as that is below 128, as 10 and 0 are. A file without the pair, or an empty
    // one, gives -1.
    for (std::size_t i = 22; i + 1 < file.size(); ++i)
        if (file[i] == 0x90 && file[i + 1] == 0x3C) return file[i - 1];
    return -1;
}

// A score document whose score and MIDI side the test builds.
class ExportDoc : public CLyrano4Doc {
public:
    // A score of PARTS parts of one staff and one bar, with its MIDI side.
    void MakeScore(int parts) {
        m_pScore = std::make_unique<CScore>();
        m_pScore->SetDocument(this);
        for (int i = 0; i < parts; ++i) {
            // Part ids come from the document's own counter, so the parts of one document get
            // different ids.
            auto* part = new CPart(++m_nIdCounter);
            m_pScore->AddPart(part);
            part->InitEmpty(m_pScore.get());
            // The staff goes in before the bar, so the bar is inserted into a grid that already
            // has its staff.
            part->GetGrid()->AddStaff(0, CStaff::kNormal, 0);
            part->GetGrid()->InsertSystemAt(0, CSystem::kDefaultWidth, CBarlineChunk::kSingle);
        }
        CreateInstruments();
        CreateTransaction();
        CreateLinkedMidi();
        // Comes last because AddNote works on m_pMidi, which has to exist by then.
        AddNote();
    }
    // A MIDI document of FORMAT without a score.
    void MakeMidiOnly(int format) {
        CreateInstruments();
        CreateTransaction();
        // m_pScore is left alone here, which is what makes the score writers refuse this document.
        m_pMidi = std::make_unique<CMidi>();
        m_pMidi->PrepareRebuild(this);
        m_pMidi->SetFileFormat(format);
        AddNote();
    }

private:
    // One note, played at tick 10 and written at tick 0.
    void AddNote() {
        CMidiPart* part = m_pMidi->CreatePart(m_pMidi->GetPartCount());
        part->AppendTrack(new CMidiTrack(m_pMidi->NextObjectId(), part, false));
        part->AppendSystem(true);
        // Key 60 is the 0x3C that NoteOnDelta searches for; another key here would make it return
        // -1.
        auto* note = new CMidiNote(m_pMidi->NextObjectId(), 60, 100, 0, 120);
        part->GetTrack(1)->GetMeasureByIndex(0)->AddEvent(note);
        // The instrument is the one for channel 0, which gives the note-on the status byte 0x90.
        note->SetInstrument(m_pMidi->CreateInstrumentForChannel(0));
        note->SetTimes(10, 0);
        // Both forms of the note end at tick 120, as 10 + 110 and as 0 + 120, so they differ in
        // start and length but not in end.
        note->SetDurations(110, 120);
    }
};

struct ExportDispatch : ::testing::Test {
    ExportDispatch() {
        app.BuildProgramPreferences();
        app.RegisterProgramSettings();
        g_pApp = &app;
        app.m_pRecentFileList = new CRecentFileList(0, "Recent File List", "File%d", 4);
    }
    // The body runs before the members are destroyed, so g_pApp never points at a dead
    // application.
    ~ExportDispatch() override { g_pApp = nullptr; }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // Index 0 is the newest entry of the list.
    std::string Recent() const { return (*app.m_pRecentFileList)[0]; }
    std::vector<ly::Interaction> Boxes() const { return script.Records("MessageBox"); }
    std::vector<ly::Interaction> Questions() const { return script.Records("CheckedMessageBox"); }

    // Members are built in this order and destroyed in reverse, so the profile and the script
    // exist before the application and outlive it.
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    CLyrano4App app;
    lytest::TempDir dir;
};

TEST_F(ExportDispatch, EachTypeReachesItsWriter) {
    // With the question switched off, the two MIDI rows run without a dialog, as the empty
    // Questions list at the end requires.
    app.SetPreferenceBool(1443, false);
    const struct {
        int type;
        const char* name;
        const char* magic;  // the first bytes of the file written
        const char* form;   // the form type of a RIFF file ("" none)
        int midiFormat;     // the MIDI file's format, -1 for none
    } table[] = {
        {0, "t.enf", "ENF ", "", -1},     {1, "t.mid", "MThd", "", 0},      {2, "t.mid", "MThd", "", 1},
        {3, "t.xml", "<?xm", "", -1},     {4, "t.nif", "RIFX", "NIFF", -1}, {5, "t.fin", "RIFX", "FFIN", -1},
        {6, "t.nif", "RIFX", "NIFF", -1}, {7, "t.nif", "RIFX", "NIFF", -1},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.type);
        // Several rows share the names t.mid and t.nif; a new folder for each row keeps an earlier
        // row's file from passing for this one.
        lytest::TempDir out;
        const std::string path = (out / row.name).string();
        ExportDoc doc;
        doc.MakeScore(1);
        EXPECT_TRUE(doc.ExportAs(path, row.type, false));
        EXPECT_EQ(doc.m_bUiEnabled, 1);
        const Bytes file = ReadBytes(path);
        // 14 bytes is the length of a MIDI file header and also covers bytes 8 to 11, read below
        // as the form type.
        ASSERT_GE(file.size(), 14u);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), row.magic);
        if (*row.form) {
            // The form type follows the four-byte id and the four-byte length. One score part is
            // written under the chosen name itself, without a part suffix.
            EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), row.form);
        }
        if (row.midiFormat >= 0) {
            // The format is a 16-bit number stored high byte first in bytes 8 and 9, so byte 9
            // alone tells format 0 from 1.
            EXPECT_EQ(file[9], row.midiFormat);
        }
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Questions().empty());
}

TEST_F(ExportDispatch, TypesAboveSevenAreNotImplemented) {
    for (int type : {8, 9, 100}) {
        ExportDoc doc;
        doc.MakeScore(1);
        const std::string path = Path("t" + std::to_string(type));
        EXPECT_FALSE(doc.ExportAs(path, type, false));
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(doc.m_bUiEnabled, 1);
    }
    const auto boxes = Boxes();
    // The fixture's script collects over the whole loop, so three types make three boxes.
    ASSERT_EQ(boxes.size(), 3u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text, "Not Implemented!");
        EXPECT_EQ(box.caption, "");
        EXPECT_EQ(box.type, MB_OK);
    }
}

TEST_F(ExportDispatch, NativeSaveMakesTheFileTheDocuments) {
    ExportDoc doc;
    doc.MakeScore(2);
    doc.SetModifiedFlag(TRUE);
    const std::string path = Path("song.enf");
    EXPECT_TRUE(doc.ExportAs(path, kExportNative, false));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), path);
    // A native save stores its path in setting 265 as well as in the recent files; the MIDI
    // exports tested below leave that setting empty.
    EXPECT_EQ(app.GetSettingString(265), path);
    EXPECT_EQ(Recent(), path);
    const Bytes file = ReadBytes(path);
    ASSERT_GE(file.size(), 6u);
    // The version is stored high byte first: 0x02 0x12 is 2 * 256 + 18 = 530.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 6), (Bytes{'E', 'N', 'F', ' ', 0x02, 0x12}));  // version 530
    EXPECT_TRUE(Boxes().empty());
}

// A native write that fails says so once, naming the file, unless quiet; the document stays
// modified under its old name, and an old file keeps its bytes.
TEST_F(ExportDispatch, AFailedNativeWriteKeepsEverything) {
    const std::string old = Path("old.enf");
    { std::ofstream(old, std::ios::binary) << "old bytes"; }
    const struct {
        std::string path;
        bool refuseRename;
        bool quiet;
    } table[] = {
        {old, true, false},
        {old, true, true},
        {Path("missing/new.enf"), false, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.path + (row.quiet ? " quiet" : ""));
        // A script for each row keeps the boxes of the loud rows out of the count for the quiet
        // one.
        ly::ScriptedInteractions local;
        // The first two rows fail at the Rename stage, so the old file has to survive a write that
        // got that far. The last row sets no refusal and fails because its folder does not exist.
        ly::ScopedService<ly::AtomicWriteFailureService> refuse(
            row.refuseRename ? ly::AtomicWriteFailureService::Value([](ly::AtomicWriteStage stage) {
                return stage == ly::AtomicWriteStage::Rename;
            })
                             : nullptr);
        ExportDoc doc;
        doc.MakeScore(1);
        // FALSE keeps this name out of the recent files; otherwise the list could not be empty at
        // the end of the test.
        doc.SetPathName(Path("before.enf").c_str(), FALSE);
        doc.SetModifiedFlag(TRUE);
        EXPECT_FALSE(doc.ExportAs(row.path, kExportNative, row.quiet));
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.GetPathName(), Path("before.enf"));
        EXPECT_EQ(doc.m_bUiEnabled, 1);
        const auto boxes = local.Records("MessageBox");
        if (row.quiet) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "The file\n" + row.path + "\ncould not be written.");
        }
        EXPECT_EQ(ReadBytes(old), (Bytes{'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'}));
    }
    // Checked after all rows: a failed save touches neither the stored path nor the recent files.
    EXPECT_EQ(app.GetSettingString(265), "");
    EXPECT_EQ(app.m_pRecentFileList->GetCount(), 0);
}

TEST_F(ExportDispatch, WithoutAScoreOnlyMidiIsWritten) {
    ExportDoc doc;
    doc.MakeMidiOnly(1);
    // These are the score writers. Even when not quiet they return false without a box, as the
    // check after the loop shows.
    for (int type : {0, 3, 4, 5, 6, 7}) {
        const std::string path = Path("none" + std::to_string(type));
        EXPECT_FALSE(doc.ExportAs(path, type, false)) << type;
        EXPECT_FALSE(std::filesystem::exists(path)) << type;
    }
    EXPECT_TRUE(Boxes().empty());
}

// Writing a MIDI file changes neither the MIDI document's own format nor the document.
TEST_F(ExportDispatch, AMidiExportLeavesTheDocumentAsItWas) {
    for (int format : {0, 1}) {
        ExportDoc doc;
        doc.MakeMidiOnly(format);
        doc.SetPathName(Path("read.mid").c_str(), FALSE);
        doc.SetModifiedFlag(TRUE);
        // The export type is the opposite of the document's format, so the file must differ from
        // it: a format 1 document gives byte 9 the value 1 - 1 = 0, and a format 0 document gives
        // 1.
        const int type = format == 1 ? kExportMidi0 : kExportMidi1;
        const std::string path = Path("other" + std::to_string(format) + ".mid");
        EXPECT_TRUE(doc.ExportAs(path, type, false));
        const Bytes file = ReadBytes(path);
        ASSERT_GE(file.size(), 14u);
        EXPECT_EQ(file[9], 1 - format);
        EXPECT_EQ(doc.GetMidi()->GetFileFormat(), format);
        EXPECT_EQ(doc.GetPathName(), Path("read.mid"));
        EXPECT_TRUE(doc.IsModified());
        // The exported file enters the recent list although the document keeps its old path and
        // stays modified.
        EXPECT_EQ(Recent(), path);
    }
    EXPECT_EQ(app.GetSettingString(265), "");
}

// The articulation question: when it is asked, its default, and what its answer stores.
TEST_F(ExportDispatch, TheArticulationQuestion) {
    // kNone queues no answer, kFirst presses the first button, and kSecondTicked ticks the check
    // box and presses the second.
    enum Answer { kNone, kFirst, kSecondTicked };
    // A quiet export and a document without a score skip the question and use performed times even
    // when 1442 is 0. With 1443 off, 1442 decides silently. When the question is asked without a
    // queued answer, the outcome follows 1442 and both preferences stay as they were.
    const struct {
        bool midiOnly;
        bool quiet;
        bool ask;      // preference 1443 before
        int playback;  // preference 1442 before
        Answer answer;
        bool asked;
        int delta;  // 10 performed times, 0 written times
        int playbackAfter;
        bool askAfter;
    } table[] = {
        {false, true, true, 0, kNone, false, 10, 0, true},
        {false, false, false, 0, kNone, false, 0, 0, false},
        {false, false, false, 1, kNone, false, 10, 1, false},
        {false, false, true, 1, kNone, true, 10, 1, true},
        {false, false, true, 0, kNone, true, 0, 0, true},
        {false, false, true, 1, kFirst, true, 0, 0, true},
        {false, false, true, 0, kSecondTicked, true, 10, 1, false},
        {true, false, true, 0, kNone, false, 10, 0, true},
    };
    int n = 0;
    for (const auto& row : table) {
        SCOPED_TRACE(n);
        ly::ScriptedInteractions local;
        // IDOK is the choice for notation programs: it gives written times and stores 0 in 1442,
        // even where 1 stood before.
        if (row.answer == kFirst) local.QueueDialog(ly::DialogAnswer(ly::kCheckedBoxTemplate).Press(IDOK));
        // IDCANCEL is the playback choice here and not a way out: the export still succeeds, 1442
        // becomes 1, and the tick turns 1443 off for later exports.
        if (row.answer == kSecondTicked)
            local.QueueDialog(
                ly::DialogAnswer(ly::kCheckedBoxTemplate).Check(ly::kCheckedBoxCheck, 1).Press(IDCANCEL));
        app.SetPreferenceBool(1443, row.ask);
        app.SetPreferenceInt(1442, row.playback);
        ExportDoc doc;
        if (row.midiOnly)
            doc.MakeMidiOnly(1);
        else
            doc.MakeScore(1);
        const std::string path = Path("q" + std::to_string(n++) + ".mid");
        EXPECT_TRUE(doc.ExportAs(path, kExportMidi1, row.quiet));
        // The note shows which times were used: in the kFirst row 1442 starts at 1, which alone
        // would give 10, but the answer makes it 0.
        EXPECT_EQ(NoteOnDelta(ReadBytes(path)), row.delta);
        EXPECT_EQ(app.GetPreferenceInt(1442), row.playbackAfter);
        EXPECT_EQ(app.GetPreferenceBool(1443), row.askAfter);
        const auto asked = local.Records("CheckedMessageBox");
        // Must stop the test on a wrong count, because asked[0] is read next.
        ASSERT_EQ(asked.size(), row.asked ? 1u : 0u);
        if (row.asked) {
            EXPECT_EQ(
                asked[0].text,
                "Articulations such as slurs, staccatos and legatos will result in a MIDI file that will "
                "not import properly into a notation program.\n Choose whether you want your MIDI file for "
                "importing into a notation program or for playback only.");
            EXPECT_EQ(asked[0].caption, ly::ApplicationTitle());
            EXPECT_EQ(asked[0].type, MB_ICONQUESTION | MB_YESNO);
        }
        EXPECT_TRUE(local.Records("MessageBox").empty());
    }
}

// The CD writer's export: format 1, performed times, no question, not in the recent files.
TEST_F(ExportDispatch, TheCdWritersExport) {
    // In an ordinary export that is not quiet, 0 here would give written times and a delta of 0;
    // the 10 expected below shows that the CD export does not follow this preference.
    app.SetPreferenceInt(1442, 0);
    app.m_dwAppFlags |= APPF_CD_EXPORT;
    ExportDoc doc;
    doc.MakeScore(1);
    const std::string path = Path("cd.mid");
    EXPECT_EQ(doc.ExportMidiForCd(path), 1);
    const Bytes file = ReadBytes(path);
    ASSERT_GE(file.size(), 14u);
    EXPECT_EQ(file[9], 1);
    EXPECT_EQ(NoteOnDelta(file), 10);
    EXPECT_EQ(app.m_pRecentFileList->GetCount(), 0);
    EXPECT_TRUE(Questions().empty());
}

TEST_F(ExportDispatch, AFailedMidiWriteIsReportedOnce) {
    app.SetPreferenceBool(1443, false);
    ExportDoc doc;
    doc.MakeScore(1);
    const std::string path = Path("missing/x.mid");
    EXPECT_FALSE(doc.ExportAs(path, kExportMidi1, false));
    // The same failure once more, now quiet: it returns false again but must add no second box to
    // the one counted below.
    EXPECT_FALSE(doc.ExportAs(path, kExportMidi1, true));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The file\n" + path + "\ncould not be written.");
    EXPECT_EQ(app.m_pRecentFileList->GetCount(), 0);
}

// Several score parts: NIFF warns once and writes a file for every part; FFIN writes one file
// without a warning.
TEST_F(ExportDispatch, SeveralScoreParts) {
    const struct {
        int type;
        std::vector<std::string> files;
        bool warned;
    } table[] = {
        {kExportNiff, {"three_part1.nif", "three_part2.nif", "three_part3.nif"}, true},
        {kExportFfin, {"three.nif"}, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.type);
        ly::ScriptedInteractions local;
        lytest::TempDir out;
        ExportDoc doc;
        doc.MakeScore(3);
        const std::string path = (out / "three.nif").string();
        EXPECT_TRUE(doc.ExportAs(path, row.type, false));
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(out.path()))
            written.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted before they are
        // compared. Comparing the full list also proves that NIFF leaves no extra three.nif beside
        // the part files.
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, row.files);
        const auto boxes = local.Records("MessageBox");
        ASSERT_EQ(boxes.size(), row.warned ? 1u : 0u);
        if (row.warned) {
            EXPECT_EQ(boxes[0].text, kPartsText);
            // The mask drops the icon bits, so just the button set is compared.
            EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_OK);
        }
    }
}

// MusicXML writes one file per score part, named after the chosen file.
TEST_F(ExportDispatch, MusicXmlFilePerScorePart) {
    ly::ScriptedInteractions local;
    ExportDoc doc;
    doc.MakeScore(3);
    EXPECT_TRUE(doc.ExportAs(Path("three.xml"), kExportMusicXml, false));
    for (const char* name : {"three_part1.xml", "three_part2.xml", "three_part3.xml"}) {
        const Bytes file = ReadBytes(Path(name));
        ASSERT_GE(file.size(), 5u) << name;
        EXPECT_EQ(std::string(file.begin(), file.begin() + 5), "<?xml") << name;
    }
    // The chosen name serves only as a pattern for the part names; no file is written under it.
    EXPECT_FALSE(std::filesystem::exists(Path("three.xml")));
    const auto boxes = local.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kPartsText);
}

// Score parts whose MusicXML file could not be written are reported once after the job.
TEST_F(ExportDispatch, MusicXmlPartsNotWritten) {
    // A folder where the second part's file would go.
    std::filesystem::create_directory(Path("score_part2.xml"));
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet);
        ly::ScriptedInteractions local;
        ExportDoc doc;
        doc.MakeScore(3);
        const std::string path = Path("score.xml");
        EXPECT_FALSE(doc.ExportAs(path, kExportMusicXml, quiet));
        // Part 3 comes after the part that fails, so its file shows that one failure does not end
        // the job.
        EXPECT_TRUE(std::filesystem::exists(Path("score_part3.xml")));
        const auto boxes = local.Records("MessageBox");
        if (quiet) {
            EXPECT_TRUE(boxes.empty());
        } else {
            // The notice about several files comes first and the summary of failures last; the
            // summary names the chosen path and not that of part 2. A quiet export shows neither.
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[0].text, kPartsText);
            EXPECT_EQ(boxes[1].text,
                      "1 of the 3 score parts could not be written as MusicXML files for\n" + path);
        }
    }
}

// A NIFF or FFIN file that cannot be written is reported once, naming the file (the first score
// part's file for NIFF), unless quiet; nothing is left half written.
TEST_F(ExportDispatch, NiffOrFfinNotWritten) {
    const struct {
        int type;
        const char* reported;
    } table[] = {
        {kExportNiff, "missing/x_part1.nif"},
        {kExportFfin, "missing/x.nif"},
        {kExportNiffOld, "missing/x_part1.nif"},
        {kExportNiffVariant, "missing/x_part1.nif"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.type);
        ly::ScriptedInteractions local;
        ExportDoc doc;
        doc.MakeScore(3);
        const std::string path = Path("missing/x.nif");
        // The quiet run goes first because both runs record into the same script, which must still
        // be empty when it is checked.
        EXPECT_FALSE(doc.ExportAs(path, row.type, true));
        EXPECT_TRUE(local.Records("MessageBox").empty());
        EXPECT_FALSE(doc.ExportAs(path, row.type, false));
        const auto boxes = local.Records("MessageBox");
        ASSERT_FALSE(boxes.empty());
        // Only the last box is compared, since the notice about several parts can come before the
        // error.
        EXPECT_EQ(boxes.back().text, "The file\n" + Path(row.reported) + "\ncould not be written.");
        EXPECT_EQ(boxes.back().type & MB_ICONMASK, MB_ICONERROR);
        // A failed export must not create the absent folder either.
        EXPECT_FALSE(std::filesystem::exists(Path("missing")));
    }
}

}  // namespace exportdispatch
