/*
 * Hands score exports to the writer installed as an application service, which is looked up anew
 * on every call, so the exporter keeps no pointer to it.
 */
#include "interchange/emf_fin.h"

#include "interchange/interchange_writers.h"
#include "score/score.h"

CEMF_FIN::CEMF_FIN() = default;
CEMF_FIN::~CEMF_FIN() = default;

bool CEMF_FIN::IsAvailable() { return ly::GetService<ly::NiffFfinWriterService>() != nullptr; }

bool CEMF_FIN::ExportFfin(CScore* score, const std::string& path) {
    ly::INiffFfinWriter* writer = ly::GetService<ly::NiffFfinWriterService>();
    // Without a writer or a score this answers false before either pointer is used.
    return writer && score && writer->WriteFfin(*score, path);
}

bool CEMF_FIN::ExportNiff(CScore* score, const std::string& path, bool version,
                          const std::array<bool, 3>& variants) {
    ly::INiffFfinWriter* writer = ly::GetService<ly::NiffFfinWriterService>();
    return writer && score && writer->WriteNiff(*score, path, version, variants);
}
