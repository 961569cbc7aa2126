#include "images/pdf_to_tiff.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "images/image_files.h"
#include "images/pdf_to_tiff_dialogs.h"
#include "platform/files.h"
#include "platform/ghostscript.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/stringtable.h"

namespace {

constexpr UINT kConversionFailed = 63044;
constexpr UINT kDamagedPdf = 63045;
constexpr UINT kNoGhostscript = 63046;
// The longest part of the interpreter's report shown to the user.
constexpr std::size_t kMaxReason = 200;

std::string Text(UINT id) { return ly::LoadStringById(id).value_or(std::string()); }

std::string Trim(std::string s) {
    const std::size_t first = s.find_first_not_of(" \t\r*");
    if (first == std::string::npos) return {};
    s.erase(0, first);
    s.erase(s.find_last_not_of(" \t\r") + 1);
    return s;
}

// What the interpreter's report says about why a file failed: a password it needs, else its first
// warning or error (without that word); "" when it says neither.
std::string Reason(const std::string& errors) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < errors.size();) {
        std::size_t end = errors.find('\n', at);
        if (end == std::string::npos) end = errors.size();
        if (std::string line = Trim(errors.substr(at, end - at)); !line.empty()) lines.push_back(line);
        at = end + 1;
    }
    std::string reason;
    for (const std::string& line : lines)
        if (line.find("password") != std::string::npos) {
            reason = line;
            break;
        }
    for (const char* word : {"Warning: ", "Error: "})
        for (const std::string& line : lines)
            if (reason.empty() && line.rfind(word, 0) == 0) reason = line.substr(std::strlen(word));
    if (reason.size() > kMaxReason) reason.resize(kMaxReason);
    return reason;
}

// The number of pages of the TIFF file at PATH (0 when it is none).
int TiffPageCount(const std::string& path) {
    ly::TiffFile* file = ly::FileExists(path) ? ly::OpenTiffRead(path) : nullptr;
    if (!file) return 0;
    int pages = 1;
    while (ly::NextTIFFImage(file) == 1) ++pages;
    ly::CloseTiff(file);
    return pages;
}

// The interpreter reads '%' in an output name as a page-number format: "%%" is a plain '%'.
std::string OutputFileArgument(const std::string& path) {
    std::string escaped;
    for (char c : path) {
        escaped += c;
        if (c == '%') escaped += '%';
    }
    return "-sOutputFile=" + escaped;
}

// An absolute form of PATH: it starts with '/', so that the interpreter never takes it for an
// option, a device ("%pipe%") or a command ("|").
std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? std::string() : absolute.lexically_normal().string();
}

void RemoveFile(const std::string& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
}

bool Fail(const std::string& reason) {
    std::string text = Text(kConversionFailed);
    if (!reason.empty()) text += "\n" + reason;
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
    return false;
}

}  // namespace

bool ConvertPdfToTiff(const std::string& pdfPath, const std::string& tiffPath) {
    const std::string pdf = Absolute(pdfPath);
    const std::string tiff = Absolute(tiffPath);
    if (pdf.empty() || tiff.empty() || pdf.front() != '/' || tiff.front() != '/') return Fail({});
    if (ly::FileExists(tiff)) {
        CPdfToTiffFileExistDlg ask;
        ask.m_strTiffPath = tiff;
        if (ask.DoModal() != IDOK) return false;
        if (ask.m_nChoice == CPdfToTiffFileExistDlg::kUseThisFile) return true;
        std::error_code error;
        std::filesystem::remove(tiff, error);
        if (error) return Fail(error.message());
    }

    CPDFtoTIFFDlg note;
    if (note.Create(CPDFtoTIFFDlg::kTemplate, nullptr)) {
        note.m_strPdfPath = pdf;
        note.m_strTiffPath = tiff;
        note.ShowWindow(SW_SHOW);
        note.UpdateData(FALSE);
        note.UpdateWindow();
        ly::PumpMessages();
    }

    int result = -1;
    std::string errors;
    std::string reason;
    if (HMODULE library = ly::LoadGhostscript()) {
        const std::string libraryPath = ly::GetModuleFilePath(library);
        const std::string folder = libraryPath.substr(0, libraryPath.find_last_of('/'));
        const std::vector<std::string> args = {"Lyrano",
                                               "-dNOPAUSE",
                                               "-dBATCH",
                                               "-dSAFER",
                                               "-sDEVICE=tiffg4",
                                               "-r350",
                                               "-I" + folder,
                                               OutputFileArgument(tiff),
                                               pdf};
        result = ly::RunGhostscript(library, args, &errors);
        reason = Reason(errors);
    } else {
        reason = Text(kNoGhostscript);
    }
    if (note.m_hWnd) note.DestroyWindow();

    const bool ran = result == 0 || result == ly::kGhostscriptQuit;
    // The interpreter ends normally also when it found no page to convert.
    if (!ran || TiffPageCount(tiff) < 1) {
        RemoveFile(tiff);
        return Fail(reason);
    }
    // Pages of a damaged file may be missing or incomplete.
    if (errors.find("repaired") != std::string::npos || errors.find("**** Error") != std::string::npos)
        AfxMessageBox(Text(kDamagedPdf), MB_OK | MB_ICONWARNING);
    return true;
}

long LeastCommonMultiple(long a, long b) {
    if (a == 0 || b == 0) return 0;
    long small = std::min(a, b), large = std::max(a, b);
    while (small != 0) {
        const long rest = large % small;
        large = small;
        small = rest;
    }
    return a / large * b;
}
