/*
 * Runs the reading of a score inside a progress job and turns load errors into message boxes.
 */
#include "score/loadjob.h"

#include <exception>

#include "platform/cstring.h"
#include "platform/interaction.h"
#include "platform/progress.h"

namespace {
constexpr UINT kIncorrectVersionString = 35;
constexpr UINT kLoadingFileString = 262;
constexpr UINT kDamagedFileString = 263;
}  // namespace

bool RunScoreLoadJob(CScore& score, const std::string& path) {
    // The job carries the score as an untyped pointer, so the cast back must name exactly the type
    // passed below.
    CProgressJob job([](CProgressJob* j,
                        void* argument) { return static_cast<CScore*>(argument)->LoadRecords(j) ? 1 : 0; },
                     &score);
    CString text;
    text.Format(kLoadingFileString, path);
    job.SetText(text.str());
    // A standard exception leaving the job counts as a failed load, the same result as a worker
    // that returns 0.
    try {
        return job.Run() != 0;
    } catch (const std::exception&) {
        return false;
    }
}

void ReportScoreLoadError(ScoreLoadError error, const std::string& path) {
    switch (error) {
        case ScoreLoadError::kNewerVersion:
        case ScoreLoadError::kOldVersion:
            AfxMessageBox(kIncorrectVersionString, MB_OK | MB_ICONERROR);
            break;
        case ScoreLoadError::kDamaged: {
            CString text;
            text.Format(kDamagedFileString, path);
            AfxMessageBox(text.str(), MB_OK | MB_ICONERROR);
            break;
        }
        case ScoreLoadError::kNone:
        case ScoreLoadError::kNotScoreFile:
            break;
    }
}
