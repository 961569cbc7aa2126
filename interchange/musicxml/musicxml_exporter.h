#pragma once
// Writes a score part of a score as a MusicXML 1.1 partwise document. The score's pages must be
// current (CScore::Paginate) before an export starts.
#include <string>
#include <vector>

#include "interchange/musicxml/musicxml_context.h"

class CPart;
class CProgressJob;
class CScore;

class CMusicXmlExporter {
public:
    CMusicXmlExporter(CScore* score, std::string path);
    CMusicXmlExporter(const CMusicXmlExporter&) = delete;
    CMusicXmlExporter& operator=(const CMusicXmlExporter&) = delete;

    // Writes and saves the document of score part PART_INDEX; false when nothing was written.
    bool ExportPart(CProgressJob* job, int partIndex);
    // The document of score part PART_INDEX as text (nothing is saved); empty on a bad index.
    std::string BuildDocument(int partIndex);
    // Where score part INDEX of a score of PART_COUNT score parts goes for the chosen PATH.
    static std::string PartPath(const std::string& path, int partCount, int index);

    const std::vector<musicxml::PartGroup>& GetPartGroups() const { return groups_; }

private:
    void Write(CXmlWriter& writer, CPart& part);
    void BuildPartGroups(CPart& part);
    void WriteIdentification(CXmlWriter& writer);
    void WriteDefaults(CXmlWriter& writer, CPart& part);
    void WritePageLayoutDefaults(CXmlWriter& writer, CPart& part);
    void WritePartList(CXmlWriter& writer);
    void WritePart(musicxml::Context& ctx, const musicxml::PartGroup& group);

    CScore* m_pScore;
    std::string m_strPath;
    std::vector<musicxml::PartGroup> groups_;
};
