#pragma once
// The real songs of the shared lieder-dev collection (MuseScore 3 files) rendered as a musician's
// scanner would give them: MuseScore writes each song as PDF, MIDI, MusicXML and SVG (its own
// drawing of every page, where the engraved geometry can be read), Ghostscript turns the PDF into
// 300-dpi CCITT Group 4 TIFF pages. Rendered once into <build>/real-songs and
// kept there (never committed); a song is rendered again when its file is newer.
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
        if (Folder().empty()) return "the lieder-dev songs are not there (set LYRANO_LIEDER_DIR)";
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
        std::error_code ec;
        if (fs::exists(song->pages) && fs::exists(song->midi) && fs::exists(song->xml) &&
            fs::exists(song->PageSvg(0)) &&
            fs::last_write_time(song->pages, ec) >= fs::last_write_time(source, ec))
            return true;
        fs::create_directories(dir / "home", ec);
        const fs::path pdf = dir / "score.pdf", job = dir / "job.json", log = dir / "render.log";
        std::ofstream(job) << "[{\"in\": " << Quoted(source.string()) << ", \"out\": ["
                           << Quoted(pdf.string()) << ", " << Quoted(song->midi.string()) << ", "
                           << Quoted(song->xml.string()) << ", " << Quoted(song->svg.string()) << "]}]\n";
        const std::string home = (dir / "home").string();
        const std::string env = "HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' XDG_DATA_HOME='" +
                                home + "/.local/share' XDG_CACHE_HOME='" + home +
                                "/.cache' QT_QPA_PLATFORM=offscreen ";
        const std::string musescore =
            env + "timeout 300 /usr/bin/mscore3 -f -j '" + job.string() + "' > '" + log.string() + "' 2>&1";
        if (std::system(musescore.c_str()) != 0 || !fs::exists(pdf)) {
            *error = "MuseScore could not render " + source.string() + " (see " + log.string() + ")";
            return false;
        }
        const fs::path partial = dir / "pages.tif.part";
        const std::string ghostscript =
            "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=tiffg4 -r300 -sOutputFile='" + partial.string() +
            "' '" + pdf.string() + "' >> '" + log.string() + "' 2>&1";
        if (std::system(ghostscript.c_str()) != 0 || !fs::exists(partial)) {
            *error = "Ghostscript could not turn " + pdf.string() + " into pages (see " + log.string() + ")";
            return false;
        }
        fs::rename(partial, song->pages, ec);
        return !ec;
    }

private:
    // <build>/real-songs: beside the folder of the running program (<build>/bin).
    static std::filesystem::path CacheFolder() {
        std::error_code ec;
        const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) return std::filesystem::temp_directory_path() / "lyrano-real-songs";
        return program.parent_path().parent_path() / "real-songs";
    }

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
