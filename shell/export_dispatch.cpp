#include "shell/lyrano_doc.h"

bool CLyrano4Doc::ExportAs(const std::string&, int, bool) { return false; }
int CLyrano4Doc::ExportMidiForCd(const std::string& path) {
    ExportAs(path, kExportMidi1, true);
    return 1;
}
bool CLyrano4Doc::ExportMusicXml(const std::string&) { return false; }
bool CLyrano4Doc::ExportNiffOrFfin(const std::string&, int) { return false; }
