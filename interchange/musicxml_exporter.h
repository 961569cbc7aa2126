#pragma once
// Writes the score parts of a score as MusicXML 1.1 partwise files, one part at a time.
#include <string>

class CProgressJob;
class CScore;

class CMusicXmlExporter {
public:
    CMusicXmlExporter(CScore* score, std::string path);

    // Whether MusicXML files can be written at all.
    static bool IsAvailable();
    // Writes score part PART_INDEX; false when nothing was written.
    bool ExportPart(CProgressJob* job, int partIndex);

private:
    CScore* m_pScore;
    std::string m_strPath;
};
