// The tempo, repeats and expression dialogs run for the editor's insertion tools.
#include <cstdint>
#include <string>

#include "shell/lyrano_view.h"

bool CLyrano4View::RunTempoDialog(TempoRequest&) { return false; }
bool CLyrano4View::RunEndingsDialog(std::uint32_t&) { return false; }
bool CLyrano4View::RunExpressionDialog(std::string&) { return false; }
