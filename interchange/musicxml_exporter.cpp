/*
 * Checks the score and the part index, then hands the writing of one part to the MusicXML writer
 * service.
 */
#include "interchange/musicxml_exporter.h"

#include <utility>

#include "interchange/interchange_writers.h"
#include "score/score.h"

CMusicXmlExporter::CMusicXmlExporter(CScore* score, std::string path)
    : m_pScore(score), m_strPath(std::move(path)) {}

bool CMusicXmlExporter::IsAvailable() { return ly::GetService<ly::MusicXmlWriterService>() != nullptr; }

bool CMusicXmlExporter::ExportPart(CProgressJob* job, int partIndex) {
    ly::IMusicXmlWriter* writer = ly::GetService<ly::MusicXmlWriterService>();
    // PART_INDEX counts from 0; m_pScore is tested before its part count is read.
    if (!writer || !m_pScore || partIndex < 0 || partIndex >= m_pScore->GetPartCount()) return false;
    return writer->WritePart(job, *m_pScore, m_strPath, partIndex);
}
