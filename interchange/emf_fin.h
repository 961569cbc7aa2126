#pragma once
// The NIFF and FFIN exporter.
#include <array>
#include <string>

class CScore;

class CEMF_FIN {
public:
    CEMF_FIN();
    ~CEMF_FIN();
    CEMF_FIN(const CEMF_FIN&) = delete;
    CEMF_FIN& operator=(const CEMF_FIN&) = delete;

    // Whether NIFF and FFIN files can be written at all.
    static bool IsAvailable();
    // One FFIN file for the whole score; false when nothing was written.
    bool ExportFfin(CScore* score, const std::string& path);
    // One NIFF file per score part (each named after its part when there are several); stops at
    // the first error.
    bool ExportNiff(CScore* score, const std::string& path, bool version,
                    const std::array<bool, 3>& variants);
};
