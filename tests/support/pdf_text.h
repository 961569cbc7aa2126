#pragma once
// PDF files written by hand for tests and benchmarks: numbered objects with the cross-reference
// table and trailer that make a well-formed file.
#include <cstdio>
#include <string>
#include <vector>

namespace lytest {

// A PDF file of OBJECTS, numbered from 1; object 1 is the catalog.
inline std::string PdfFile(const std::vector<std::string>& objects) {
    std::string text = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(text.size());
        text += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = text.size();
    text += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        text += entry;
    }
    return text + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
}

}  // namespace lytest
