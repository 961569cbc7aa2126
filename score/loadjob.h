#pragma once
// The user-facing side of loading a score: the progress window and the error messages.
#include <string>

#include "score/score.h"

// Runs CScore::LoadRecords on a worker thread behind the modal progress window; the result is
// the worker's.
bool RunScoreLoadJob(CScore& score, const std::string& path);

// Tells the user why the score at PATH could not be loaded (nothing for a file that is not a
// score file).
void ReportScoreLoadError(ScoreLoadError error, const std::string& path);
