#include "score/loadjob.h"

bool RunScoreLoadJob(CScore& score, const std::string& path) { return score.LoadRecords(nullptr); }

void ReportScoreLoadError(ScoreLoadError error, const std::string& path) {}
