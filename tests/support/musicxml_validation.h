#pragma once
// Checks MusicXML documents against the MusicXML 1.1 partwise DTD of the test data with xmllint.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/test_support.h"

namespace lytest {

inline std::string MusicXmlDtd() {
    return LYRANO_SOURCE_DIR "/tests/interchange/data/musicxml-1.1/partwise.dtd";
}

// Why documents cannot be checked here ("" when they can).
inline std::string MusicXmlValidatorMissing() {
    if (!std::filesystem::exists("/usr/bin/xmllint")) return "xmllint (libxml2-utils) is not installed";
    if (!std::filesystem::exists(MusicXmlDtd())) return "the MusicXML 1.1 DTD is not at " + MusicXmlDtd();
    return {};
}

// What xmllint finds wrong with the document in the file at PATH: "" when it is valid.
inline std::string MusicXmlFileProblems(const std::string& path) {
    TempDir dir;
    const std::string log = (dir / "xmllint.txt").string();
    const std::string command = "/usr/bin/xmllint --noout --nonet --dtdvalid '" + MusicXmlDtd() + "' '" +
                                path + "' > '" + log + "' 2>&1";
    if (std::system(command.c_str()) == 0) return {};
    const std::string text = ReadFileBytes(log);
    return text.empty() ? "xmllint failed" : text;
}

// The same for a document held in TEXT.
inline std::string MusicXmlProblems(const std::string& text) {
    TempDir dir;
    const std::string path = (dir / "document.xml").string();
    std::ofstream(path, std::ios::binary) << text;
    return MusicXmlFileProblems(path);
}

}  // namespace lytest
