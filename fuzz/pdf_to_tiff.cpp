// PDF files from outside, turned into TIFF files by the Ghostscript interpreter as the program
// does it: the conversion either gives a TIFF file with pages or fails, and a failure leaves no
// file behind. Runs where libgs is installed (every input is a no-op without it).
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fuzz/fuzz_target.h"
#include "fuzz/window_system.h"
#include "images/image_files.h"
#include "images/pdf_to_tiff.h"
#include "platform/files.h"
#include "platform/ghostscript.h"
#include "platform/interaction.h"
#include "tests/support/pdf_text.h"

namespace {
std::string g_folder;
bool g_interpreter = false;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    lyfuzz::StartWindowSystem(*argc, *argv);
    ly::SetImageDiagnosticCallback([](const char*, int, const char*, va_list) {});
    ly::SetImageErrorCallback([](const char*, const char*, va_list) {});
    // The conversion's messages are answered by the script's defaults.
    static ly::ScriptedInteractions script;
    g_interpreter = ly::LoadGhostscript() != nullptr;
    g_folder = ly::GetTempFolder() + "lyrano-fuzz-pdf-" + std::to_string(::getpid());
    std::filesystem::create_directories(g_folder);
    // Conversions first, of a sound file and of one cut short: the interpreter's, the dialog's
    // and the fonts' caches (the interpreter looks for fonts while it repairs a file) are made
    // now, not inside the first input, where they would count as leaks.
    if (g_interpreter) {
        const std::string sound = lytest::PdfFile({"<< /Type /Catalog /Pages 2 0 R >>",
                                                   "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20 20] >>",
                                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20 20] >>"});
        const std::string pdf = g_folder + "/warm.pdf", tiff = g_folder + "/warm.tif";
        for (const std::string& bytes : {sound, sound.substr(0, sound.find("4 0 obj"))}) {
            ly::AtomicWriteFile(pdf, bytes);
            ConvertPdfToTiff(pdf, tiff);
            ly::DeleteFile(tiff);
        }
        ly::DeleteFile(pdf);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!g_interpreter) return 0;
    const std::string pdf = g_folder + "/input.pdf";
    const std::string tiff = g_folder + "/input.tif";
    if (!ly::AtomicWriteFile(pdf, std::span<const std::uint8_t>(data, size))) return 0;
    const bool converted = ConvertPdfToTiff(pdf, tiff);
    if (converted) {
        ly::TiffFile* file = ly::OpenTiffRead(tiff);
        lyfuzz::Check(file != nullptr, "a converted file is a TIFF file");
        ly::CloseTiff(file);
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(g_folder)) files += entry.is_regular_file();
    lyfuzz::Check(files == (converted ? 2u : 1u), "a failed conversion leaves no file");
    ly::DeleteFile(tiff);
    ly::DeleteFile(pdf);
    return 0;
}
