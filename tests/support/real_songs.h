#pragma once
// The real songs of the shared lieder-dev collection (MuseScore 3 files) rendered as a musician's
// scanner would give them: MuseScore writes each song as PDF, MIDI, MusicXML and SVG (its own
// drawing of every page, where the engraved geometry can be read), Ghostscript turns the PDF into
// 300-dpi CCITT Group 4 TIFF pages: all of them (Render) or one (RenderPage). Rendered once into
// <build>/real-songs and kept there (never committed); a song is rendered again when its file is
// newer.
//
// For tests and benchmarks alike (no test framework here). Where MuseScore 3, Ghostscript or the
// songs are missing, Missing() says why and the callers skip.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/shell_words.h"

namespace lytest {

class RealSongs {
public:
    struct Song {
        std::filesystem::path source;  // the .mscx file
        std::filesystem::path pages;   // every page, one multi-page TIFF
        std::filesystem::path midi;    // what the notes are
        std::filesystem::path xml;     // the same as MusicXML
        std::filesystem::path svg;     // MuseScore's drawing of the pages: score-1.svg, score-2.svg, ...

        // The drawing of page PAGE (0 first).
        std::filesystem::path PageSvg(int page) const {
            return svg.parent_path() / (svg.stem().string() + "-" + std::to_string(page + 1) + ".svg");
        }
    };

    // The collection's folder: $LYRANO_LIEDER_DIR, else shared/data/lieder-dev beside the
    // source tree or one of its parents; empty when none is there.
    static std::filesystem::path Folder() {
        if (const char* dir = std::getenv("LYRANO_LIEDER_DIR"); dir && *dir) return dir;
#ifdef LYRANO_SOURCE_DIR
        for (std::filesystem::path p = LYRANO_SOURCE_DIR; !p.empty(); p = p.parent_path()) {
            const auto candidate = p / "shared" / "data" / "lieder-dev";
            if (std::filesystem::is_directory(candidate)) return candidate;
            if (p == p.parent_path()) break;
        }
#endif
        return {};
    }

    // Why the songs cannot be rendered here, or "".
    static std::string Missing() {
        if (const auto folder = Folder(); folder.empty() || !std::filesystem::is_directory(folder))
            return "the lieder-dev songs are not there (set LYRANO_LIEDER_DIR)";
        if (!std::filesystem::exists("/usr/bin/mscore3")) return "MuseScore 3 (musescore3) is not installed";
        if (std::system("command -v gs > /dev/null 2>&1") != 0)
            return "Ghostscript (ghostscript) is not installed";
        return {};
    }

    // The songs' files, in name order.
    static std::vector<std::filesystem::path> Sources() {
        std::vector<std::filesystem::path> songs;
        const auto folder = Folder();
        if (folder.empty()) return songs;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".mscx") songs.push_back(entry.path());
        std::sort(songs.begin(), songs.end());
        return songs;
    }

    // SOURCE rendered (or found rendered); false with the reason in ERROR.
    static bool Render(const std::filesystem::path& source, Song* song, std::string* error) {
        namespace fs = std::filesystem;
        const fs::path dir = CacheFolder() / source.stem();
        song->source = source;
        song->pages = dir / "pages.tif";
        song->midi = dir / "truth.mid";
        song->xml = dir / "truth.xml";
        song->svg = dir / "score.svg";
        if (!Draw(source, dir, error)) return false;
        return Rasterize(dir, 0, song->pages, error);
    }

    // One page of a song: the page alone, and MuseScore's drawing of it.
    struct Page {
        std::filesystem::path image;  // a one-page TIFF
        std::filesystem::path svg;
    };

    // Page PAGE (0 first) of SOURCE rendered (or found rendered), without turning the song's
    // other pages into pixels; false with the reason in ERROR.
    static bool RenderPage(const std::filesystem::path& source, int page, Page* out, std::string* error) {
        const std::filesystem::path dir = CacheFolder() / source.stem();
        if (!Draw(source, dir, error)) return false;
        Song song;
        song.svg = dir / "score.svg";
        out->svg = song.PageSvg(page);
        out->image = dir / ("page-" + std::to_string(page + 1) + ".tif");
        if (!std::filesystem::exists(out->svg)) {
            *error = source.string() + " has no page " + std::to_string(page + 1);
            return false;
        }
        return Rasterize(dir, page + 1, out->image, error);
    }

    // The song whose file name begins with NAME ("02-Chausson"); empty when there is none.
    static std::filesystem::path Find(const std::string& name) {
        for (const auto& source : Sources())
            if (source.filename().string().rfind(name, 0) == 0) return source;
        return {};
    }

private:
    // <build>/real-songs: beside the folder of the running program (<build>/bin).
    static std::filesystem::path CacheFolder() {
        std::error_code ec;
        const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) return std::filesystem::temp_directory_path() / "lyrano-real-songs";
        return program.parent_path().parent_path() / "real-songs";
    }

    // Whether FILE is there and no older than THAN.
    static bool Fresh(const std::filesystem::path& file, const std::filesystem::path& than) {
        std::error_code ec, ec2;
        const auto time = std::filesystem::last_write_time(file, ec);
        return !ec && time >= std::filesystem::last_write_time(than, ec2) && !ec2;
    }

    // MuseScore's PDF, SVG pages, MIDI and MusicXML of SOURCE in DIR, drawn unless they are
    // there and no older than SOURCE. Drawn in a folder of this process's own and moved into DIR
    // file by file, so that test processes running side by side never see half a file.
    static bool Draw(const std::filesystem::path& source, const std::filesystem::path& dir,
                     std::string* error) {
        namespace fs = std::filesystem;
        if (Fresh(dir / "score.pdf", source) && fs::exists(dir / "score-1.svg") &&
            fs::exists(dir / "truth.mid") && fs::exists(dir / "truth.xml"))
            return true;
        std::error_code ec;
        const fs::path work = dir / ("work-" + std::to_string(getpid()));
        fs::remove_all(work, ec);
        fs::create_directories(work / "home", ec);
        const fs::path job = work / "job.json", log = dir / "render.log";
        std::ofstream(job) << "[{\"in\": " << Quoted(source.string()) << ", \"out\": ["
                           << Quoted((work / "score.pdf").string()) << ", "
                           << Quoted((work / "truth.mid").string()) << ", "
                           << Quoted((work / "truth.xml").string()) << ", "
                           << Quoted((work / "score.svg").string()) << "]}]\n";
        const std::string home = (work / "home").string();
        const std::string env = "HOME=" + Shell(home) + " XDG_CONFIG_HOME=" + Shell(home + "/.config") +
                                " XDG_DATA_HOME=" + Shell(home + "/.local/share") +
                                " XDG_CACHE_HOME=" + Shell(home + "/.cache") + " QT_QPA_PLATFORM=offscreen ";
        const std::string musescore = env + "timeout 300 /usr/bin/mscore3 -f -j " + Shell(job.string()) +
                                      " > " + Shell((work / "render.log").string()) + " 2>&1";
        const bool drawn = std::system(musescore.c_str()) == 0 && fs::exists(work / "score.pdf") &&
                           fs::exists(work / "score-1.svg");
        fs::rename(work / "render.log", log, ec);
        if (drawn) {
            // the PDF last: its time says the drawing is complete
            for (const auto& entry : fs::directory_iterator(work))
                if (entry.path().extension() == ".svg" || entry.path().extension() == ".mid" ||
                    entry.path().extension() == ".xml")
                    fs::rename(entry.path(), dir / entry.path().filename(), ec);
            fs::rename(work / "score.pdf", dir / "score.pdf", ec);
        }
        fs::remove_all(work, ec);
        if (!drawn) *error = "MuseScore could not render " + source.string() + " (see " + log.string() + ")";
        return drawn;
    }

    // DIR's PDF as 300-dpi Group 4 pages in OUT: page PAGE (1 first) alone, or all pages for 0;
    // kept where it is no older than the PDF.
    static bool Rasterize(const std::filesystem::path& dir, int page, const std::filesystem::path& out,
                          std::string* error) {
        namespace fs = std::filesystem;
        const fs::path pdf = dir / "score.pdf";
        if (Fresh(out, pdf)) return true;
        const fs::path partial = out.string() + "." + std::to_string(getpid());
        const std::string range =
            page > 0 ? "-dFirstPage=" + std::to_string(page) + " -dLastPage=" + std::to_string(page) + " "
                     : "";
        const fs::path log = dir / "render.log";
        const std::string ghostscript = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=tiffg4 -r300 " + range +
                                        Shell("-sOutputFile=" + partial.string()) + " " +
                                        Shell(pdf.string()) + " >> " + Shell(log.string()) + " 2>&1";
        std::error_code ec;
        if (std::system(ghostscript.c_str()) != 0 || !fs::exists(partial)) {
            fs::remove(partial, ec);
            *error = "Ghostscript could not turn " + pdf.string() + " into pages (see " + log.string() + ")";
            return false;
        }
        fs::rename(partial, out, ec);
        return !ec;
    }

    // TEXT as one word of the shell.
    static std::string Shell(const std::string& text) { return ShellQuoted(text); }

    static std::string Quoted(const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }
};

}  // namespace lytest
