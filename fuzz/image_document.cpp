// Page-image files opened as image documents, and bitmaps from other programs pasted into one:
// a file either opens with its pages (32 at most) or ends in one of the reader's two messages;
// a block on the clipboard either floats in the kind of the page it is pasted on or is refused.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "fuzz/window_system.h"
#include "images/image_files.h"
#include "platform/app_utils.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/interaction.h"
#include "shell/image_doc.h"

namespace {

std::string g_file;

const char* const kReaderMessages[] = {
    "Cannot open image. Lyrano does not support compressed bitmap files.",
    "Cannot open image. Note, that only black & white or greyscale images can be opened.",
};

// A document holding one blank page of KIND.
void MakePage(CImageDoc& doc, int type) {
    ly::RasterImage* page = ly::NewEmptyImage();
    if (!page || ly::AllocImage(page, 24, 40, type) != ly::kImageOk) lyfuzz::Fail("a small page can be made");
    if (!doc.AppendPage(&page)) lyfuzz::Fail("an empty document takes a page");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    lyfuzz::StartWindowSystem(*argc, *argv);
    ly::SetImageDiagnosticCallback([](const char*, int, const char*, va_list) {});
    ly::SetImageErrorCallback([](const char*, const char*, va_list) {});
    const std::string folder = ly::GetTempFolder() + "lyrano-fuzz-image-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    g_file = folder + "/input.tif";
    // A page of each kind opened and pasted once: the clipboard's and the fonts' caches are made
    // now, not inside the first input, where they would count as leaks.
    ly::RasterImage* page = ly::NewBilevelImage(8, 8);
    for (const int code : {ly::kFormatBmp, ly::kFormatTiffGroup4}) {
        if (ly::SaveImages(g_file, &page, 1, code) != 0) continue;
        std::ifstream in(g_file, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        if (code == ly::kFormatBmp && bytes.size() > 14)
            LLVMFuzzerTestOneInput(bytes.data() + 14, bytes.size() - 14);
    }
    ly::FreeImage(page);
    // Both messages: a file that is no image, and a BMP file with run-length coding.
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>("not an image"), 12);
    std::vector<std::uint8_t> rle(70, 0);
    for (const auto& [at, value] : std::vector<std::pair<int, int>>{
             {0, 'B'}, {1, 'M'}, {2, 70}, {10, 62}, {14, 40}, {18, 4}, {22, 4}, {26, 1}, {28, 8}, {30, 1}})
        rle[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(value);
    LLVMFuzzerTestOneInput(rle.data(), rle.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    // The messages are answered and recorded for this input only, so that nothing it makes
    // outlives it.
    ly::ScriptedInteractions script;
    if (ly::AtomicWriteFile(g_file, bytes)) {
        const std::size_t before = script.Records("MessageBox").size();
        CImageDoc doc;
        if (doc.OnOpenDocument(g_file.c_str())) {
            lyfuzz::Check(doc.GetPageCount() >= 1 && doc.GetPageCount() <= CImageDoc::kMaxPages,
                          "an opened file has 1 to 32 pages");
            lyfuzz::Check(doc.GetCurrentPage() != nullptr, "an opened file has a current page");
            doc.RotatePage(90, true, true);
            doc.OnUndo();
            doc.CropToRect(0, 0, 1, 1, true);
        } else {
            const auto messages = script.Records("MessageBox");
            lyfuzz::Check(messages.size() == before + 1, "a file that does not open says so once");
            const std::string& text = messages.back().text;
            lyfuzz::Check(text == kReaderMessages[0] || text == kReaderMessages[1], "the reader's message");
            lyfuzz::Check(doc.GetPageCount() == 0, "a file that does not open leaves no pages");
        }
    }
    // The same bytes as a bitmap on the clipboard, pasted onto a bilevel and a grey page.
    for (const int kind : {ly::kImageBilevel, ly::kImageGrey}) {
        if (!PutDibOnClipboard(data, size)) continue;
        CImageDoc doc;
        MakePage(doc, kind);
        if (doc.PasteFromClipboard(nullptr)) {
            const ly::RasterImage* floating = doc.GetFloatingImage();
            lyfuzz::Check(floating != nullptr, "a paste floats");
            lyfuzz::Check(ly::GetImageType(floating) == kind, "a paste takes the page's kind");
            doc.CropToRect(0, 0, 1, 1, true);
            lyfuzz::Check(doc.GetFloatingImage() == nullptr && doc.GetCurrentPage() == floating,
                          "a crop makes the floating image the page");
        } else {
            lyfuzz::Check(doc.GetFloatingImage() == nullptr, "a refused paste leaves nothing floating");
        }
    }
    return 0;
}
