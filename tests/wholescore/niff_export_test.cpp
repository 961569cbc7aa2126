// NIFF and FFIN export of the whole score of the round-trip test, with every kind of symbol the
// program knows, laid out into pages: every export type writes files that an independent reader
// walks to the last byte, with the notes of every score part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/barline_drawing.h"
#include "interchange/niff/emf_fin.h"
#include "layout/page_flow.h"
#include "platform/interaction.h"
#include "platform/services.h"
#include "tests/interchange/niff_file.h"
#include "tests/score/grid_fixture.h"
#include "tests/wholescore/whole_score.h"

namespace niff_whole_export {

TEST(NiffWholeExport, EveryExportTypeWritesFilesAReaderWalks) {
    ly::BarlinePainter painter;
    ly::ScopedService<ly::PartLayoutService> flow{&ly::LayoutPages};
    ly::ScopedService<ly::ChunkPainterService> chunks{&painter};
    ly::ScriptedInteractions quiet;
    gridtest::Grid g(3, 4);
    wholescore::BuildScore(g);
    wholescore::BuildSpans(g);
    g.score.Paginate(nullptr);
    ASSERT_EQ(g.score.GetPartCount(), 2);
    lytest::TempDir dir;
    std::vector<std::string> files;
    const struct {
        int type;
        const char* name;
    } table[] = {{CEMF_FIN::kNiff6b, "b.nif"},
                 {CEMF_FIN::kFfin, "f.fin"},
                 {CEMF_FIN::kNiff6a, "a.nif"},
                 {CEMF_FIN::kNiffVariant, "v.nif"}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.type);
        const std::string path = (dir / row.name).string();
        CEMF_FIN exporter;
        ASSERT_EQ(exporter.Export(&g.score, path, row.type), CEMF_FIN::kWritten);
        const int parts = row.type == CEMF_FIN::kFfin ? 1 : 2;
        for (int i = 0; i < parts; ++i) {
            const std::string file = parts == 1 ? path : CEMF_FIN::MakePartFileName(path, i);
            const nifftest::File read = nifftest::ReadFile(file);
            EXPECT_EQ(read.error, "") << file;
            EXPECT_GT(read.Count("note"), 0) << file;
            EXPECT_GT(read.Count("tmsl"), 0) << file;
            files.push_back(file);
        }
    }
    std::string report;
    EXPECT_TRUE(nifftest::WalksClean(files, dir, report)) << report;
    // Kept in the test output for people to look at.
    std::filesystem::copy_file(files[0], lytest::OutputDir() / "niff_sonata_part1.nif",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(files[2], lytest::OutputDir() / "niff_sonata.fin",
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace niff_whole_export
