#include "shell/export_dispatch.h"

#include <array>
#include <string>

#include "interchange/musicxml/musicxml_exporter.h"
#include "interchange/niff/emf_fin.h"
#include "midi/model/midi.h"
#include "midi/model/midifilewriter.h"
#include "platform/checked_message_box.h"
#include "platform/interaction.h"
#include "platform/progress.h"
#include "score/score.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"

namespace {

constexpr std::int32_t kLastScoreFileSetting = 265;
constexpr std::int32_t kMidiPlaybackPreference = 1442;
constexpr std::int32_t kAskMidiFormatPreference = 1443;
constexpr UINT kAppTitleString = 57344;
constexpr UINT kArticulationQuestionString = 303;
constexpr UINT kDoNotDisplayString = 30;
constexpr UINT kRemoveArticulationsString = 304;
constexpr UINT kLeaveArticulationsString = 305;

void ReportNotWritten(const std::string& path) {
    CString text;
    text.Format(kFileNotWrittenString, path);
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

void AddToRecentFiles(const std::string& path) {
    if (g_pApp) g_pApp->AddToRecentFileList(path.c_str());
}

bool ExportNative(CLyrano4Doc& doc, const std::string& path, bool quiet) {
    if (!doc.GetScore()) return false;
    if (!doc.WriteScoreFile(path)) {
        if (!quiet) ReportNotWritten(path);
        return false;
    }
    doc.SetModifiedFlag(FALSE);
    doc.SetPathName(path.c_str(), FALSE);
    if (g_pApp) g_pApp->SetSettingString(kLastScoreFileSetting, path);
    AddToRecentFiles(path);
    return true;
}

// Whether a score's MIDI file keeps its articulations (performed times): the preference, or the
// user's answer when the question is switched on.
bool AskPlayback(bool quiet) {
    if (!g_pApp) return true;
    bool playback = g_pApp->GetPreferenceInt(kMidiPlaybackPreference) != 0;
    if (quiet || !g_pApp->GetPreferenceBool(kAskMidiFormatPreference)) return playback;
    int check = 0;
    const int answer = ShowCheckedMessageBoxButtons(
        kAppTitleString, kArticulationQuestionString, kDoNotDisplayString, kRemoveArticulationsString,
        kLeaveArticulationsString, 0, MB_ICONQUESTION, &check, playback ? 2 : 1);
    playback = answer != IDYES;
    g_pApp->SetPreferenceInt(kMidiPlaybackPreference, playback ? 1 : 0);
    if (check) g_pApp->SetPreferenceBool(kAskMidiFormatPreference, false);
    return playback;
}

bool ExportMidi(CLyrano4Doc& doc, const std::string& path, int type, bool quiet) {
    CMidi* midi = doc.GetMidi();
    if (!midi) return false;
    // A MIDI document without a score has no written times of its own.
    const bool playback = midi->GetScore() ? AskPlayback(quiet) : true;
    const bool notated = !playback && !quiet;
    const int kept = midi->GetFileFormat();
    midi->SetFileFormat(type == kExportMidi0 ? 0 : 1);
    const bool written = CMidiFileWriter(midi).Write(notated, path);
    midi->SetFileFormat(kept);
    if (!written) {
        if (!quiet) ReportNotWritten(path);
        return false;
    }
    if (!g_pApp || !(g_pApp->m_dwAppFlags & APPF_CD_EXPORT)) AddToRecentFiles(path);
    return true;
}

bool ExportMusicXmlFiles(CLyrano4Doc& doc, const std::string& path, bool quiet) {
    CScore* score = doc.GetScore();
    if (!score) return false;
    // The worker reads the pages; they are laid out here, while nothing else can touch them.
    score->Paginate(nullptr);
    const int parts = score->GetPartCount();
    if (parts > 1 && !quiet) {
        CString text;
        text.Format(kMusicXmlPartsString, parts);
        AfxMessageBox(text, MB_OK);
    }
    std::string target = path;
    CProgressJob job(ExportMusicXmlParts, &doc);
    job.SetArgument2(&target);
    const int failed = job.Run();
    if (failed > 0 && !quiet) {
        CString text;
        text.Format(kPartsNotWrittenString, failed, parts, path);
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
    }
    return parts > 0 && failed == 0;
}

bool ExportNiffOrFfinFile(CLyrano4Doc& doc, const std::string& path, int type, bool quiet) {
    if (type < kExportNiff || type > kExportNiffVariant) return false;
    CScore* score = doc.GetScore();
    if (!score) return false;
    score->Paginate(nullptr);
    const int parts = score->GetPartCount();
    if (type != kExportFfin && parts > 1 && !quiet) {
        CString text;
        text.Format(kNiffPartsString, parts);
        AfxMessageBox(text, MB_OK);
    }
    CEMF_FIN exporter;
    if (exporter.Export(score, path, type) == CEMF_FIN::kWritten) return true;
    if (!quiet) ReportNotWritten(exporter.GetFailedFile().empty() ? path : exporter.GetFailedFile());
    return false;
}

}  // namespace

int ExportMusicXmlParts(CProgressJob* job, void* argument) {
    auto* doc = static_cast<CLyrano4Doc*>(argument);
    const auto* path = static_cast<const std::string*>(job->GetArgument2());
    CScore* score = doc ? doc->GetScore() : nullptr;
    const int parts = score && path ? score->GetPartCount() : 0;
    if (parts <= 0) return 0;
    int failed = 0;
    job->PushStage(parts);
    for (int i = 0; i < parts; ++i) {
        CMusicXmlExporter exporter(score, *path);
        if (!exporter.ExportPart(job, i)) ++failed;
        job->Step();
    }
    job->PopStage();
    return failed;
}

bool CLyrano4Doc::ExportAs(const std::string& path, int type, bool quiet) {
    DocumentUiFlagGuard<CLyrano4Doc> uiFlag(this);
    m_bUiEnabled = 0;
    switch (type) {
        case kExportNative:
            return ExportNative(*this, path, quiet);
        case kExportMidi0:
        case kExportMidi1:
            return ExportMidi(*this, path, type, quiet);
        case kExportMusicXml:
            return ExportMusicXmlFiles(*this, path, quiet);
        case kExportNiff:
        case kExportFfin:
        case kExportNiffOld:
        case kExportNiffVariant:
            return ExportNiffOrFfinFile(*this, path, type, quiet);
        default:
            ::MessageBox(nullptr, "Not Implemented!", "", MB_OK);
            return false;
    }
}

int CLyrano4Doc::ExportMidiForCd(const std::string& path) {
    return ExportAs(path, kExportMidi1, true) ? 1 : 0;
}

bool CLyrano4Doc::ExportMusicXml(const std::string& path) { return ExportMusicXmlFiles(*this, path, false); }

bool CLyrano4Doc::ExportNiffOrFfin(const std::string& path, int type) {
    return ExportNiffOrFfinFile(*this, path, type, false);
}
