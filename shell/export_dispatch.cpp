#include "shell/lyrano_doc.h"

void CLyrano4Doc::ExportAs(const std::string&, int, bool) {}
int CLyrano4Doc::ExportMidiForCd(const std::string& path) {
    ExportAs(path, kExportMidi1, true);
    return 1;
}
void CLyrano4Doc::ExportMusicXml(const std::string&) {}
void CLyrano4Doc::ExportNiffOrFfin(const std::string&, int) {}
