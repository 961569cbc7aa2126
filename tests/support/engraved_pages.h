#pragma once
// Pages of the real engraved songs in ../shared/data/lieder-dev as a scanner would give them:
// MuseScore 3 engraves the song as PDF, pdftoppm rasterises a page in grey at the resolution
// asked, and the grey page is made black and white at mid-grey and kept as a CCITT Group 4 TIFF
// file in the build folder (made once, shared by the tests and benchmarks). MuseScore runs
// offscreen with its settings in a folder of its own.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "images/grey_levels.h"
#include "images/image_files.h"
#include "platform/paths.h"
#include "tests/support/outside_readers.h"

namespace lytest {

// The songs: in ../shared beside the source tree, or in the folder LYRANO_SHARED names (a work
// tree kept elsewhere).
inline std::filesystem::path LiederFolder() {
    const char* shared = std::getenv("LYRANO_SHARED");
    return std::filesystem::path(shared && *shared ? shared : LYRANO_SHARED_DIR) / "data" / "lieder-dev";
}

// Why engraved pages cannot be made here, or "".
inline std::string MissingEngraver() {
    if (!std::filesystem::exists(kMuseScore)) return "MuseScore 3 (musescore3) is not installed";
    if (std::system("command -v pdftoppm > /dev/null 2>&1") != 0)
        return "pdftoppm (poppler-utils) is not installed";
    if (!std::filesystem::is_directory(LiederFolder())) return "the songs of lieder-dev are not here";
    return {};
}

// The bilevel TIFF file of page PAGE (from 1) of SONG (the file name without ".mscx") at DPI, or
// "" with the reason in ERROR.
inline std::string EngravedPage(const std::string& song, int page, int dpi, std::string& error) {
    const std::filesystem::path cache =
        std::filesystem::path(ly::GetProgramFolder()).parent_path().parent_path() / "engraved-pages";
    const std::filesystem::path tiff =
        cache / (song + "-" + std::to_string(page) + "-" + std::to_string(dpi) + ".tif");
    if (std::filesystem::exists(tiff)) return tiff.string();
    std::filesystem::create_directories(cache);
    TempDir work;
    const std::string pdf = (work / "song.pdf").string();
    const std::string home = (work / "home").string();
    std::filesystem::create_directories(home);
    const std::string engrave =
        "HOME=" + ShellQuoted(home) + " XDG_CONFIG_HOME=" + ShellQuoted(home + "/.config") +
        " XDG_DATA_HOME=" + ShellQuoted(home + "/.local/share") +
        " XDG_CACHE_HOME=" + ShellQuoted(home + "/.cache") + " QT_QPA_PLATFORM=offscreen timeout 300 " +
        kMuseScore + " -f -o " + ShellQuoted(pdf) + " " +
        ShellQuoted((LiederFolder() / (song + ".mscx")).string()) + " > /dev/null 2>&1";
    if (std::system(engrave.c_str()) != 0 || !std::filesystem::exists(pdf)) {
        error = "MuseScore did not engrave " + song;
        return {};
    }
    const std::string grey = (work / "grey").string();
    const std::string raster = "pdftoppm -r " + std::to_string(dpi) + " -gray -tiff -f " +
                               std::to_string(page) + " -l " + std::to_string(page) + " " + ShellQuoted(pdf) +
                               " " + ShellQuoted(grey) + " > /dev/null 2>&1";
    std::string greyFile;
    if (std::system(raster.c_str()) == 0)
        for (const auto& entry : std::filesystem::directory_iterator(work.path()))
            if (entry.path().extension() == ".tif") greyFile = entry.path().string();
    if (greyFile.empty()) {
        error = "pdftoppm did not rasterise page " + std::to_string(page) + " of " + song;
        return {};
    }
    ly::ImageShell* pages = ly::OpenImageFile(greyFile, nullptr);
    ly::RasterImage* image = ly::GetImageAt(pages, 0);
    bool made = image && ly::MakeBilevel(image, 128) == ly::kImageOk;
    // Written beside its final name and renamed, so that tests running at once never read half a
    // file.
    const std::filesystem::path part = tiff.string() + "." + std::to_string(::getpid()) + ".part";
    made = made && ly::SaveImage(part.string(), image, ly::kFormatTiffGroup4) == ly::kImageOk;
    ly::FreeImageList(pages);
    std::error_code renamed;
    if (made) std::filesystem::rename(part, tiff, renamed);
    if (!made || renamed) {
        error = "the page of " + song + " could not be kept";
        return {};
    }
    return tiff.string();
}

}  // namespace lytest
