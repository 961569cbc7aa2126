/*
 * Turns one score part into a complete partwise document. ExportPart and BuildDocument look the
 * part up, give it to Write with a fresh writer, and then save the text or return it. Write puts
 * out the header elements, fills the Context with divisions and options, and sorts the part's
 * staves into groups_. That list feeds both the part list and the part bodies, so the grouping
 * must come before them and their ids agree. The bars themselves come from musicxml::WriteMeasure.
 * NumberTable lends small numbers to ids, with slot value 0 meaning free.
 */
#include "interchange/musicxml/musicxml_exporter.h"

#include <ctime>
#include <exception>
#include <utility>

#include "interchange/musicxml/musicxml_measures.h"
#include "platform/progress.h"
#include "score/page_template.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system_manager.h"

namespace {

constexpr const char* kDoctype =
    "score-partwise PUBLIC \"-//Recordare//DTD MusicXML 1.1 Partwise//EN\" "
    "\"http://www.musicxml.org/dtds/partwise.dtd\"";

// Bits of GetBracketing. A staff without this one opens a new group; a staff with it joins the
// group already open, unless kGrandFirst marks it as the start of another.
constexpr std::uint32_t kGrandMember = 0x100;
constexpr std::uint32_t kGrandFirst = 0x200;

}  // namespace

namespace musicxml {

Options Options::FromScore(const CScore& score) {
    Options o;
    o.pageLayout = score.GetPreferenceInt(kPageLayout, 0) != 0;
    o.systemLayout = score.GetPreferenceInt(kSystemLayout, 0) != 0;
    o.systemBreaks = score.GetPreferenceInt(kSystemBreaks, 1) != 0;
    o.pageBreaks = score.GetPreferenceInt(kPageBreaks, 0) != 0;
    return o;
}

// Takes the lowest free slot and returns its number counted from 1, or 0 when the table is full.
// An id must not be 0, since that value marks a free slot.
int NumberTable::Acquire(std::uint32_t id) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i] == 0) {
            slots_[i] = id;
            return int(i) + 1;
        }
    }
    return 0;
}

int NumberTable::Find(std::uint32_t id) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i] == id) return int(i) + 1;
    return 0;
}

// Returns the number the id held, or 0 when it held none. With 7 and 9 in slots 1 and 2,
// Release(7) gives 1; the next Acquire reuses 1 while 9 keeps 2.
int NumberTable::Release(std::uint32_t id) {
    const int n = Find(id);
    if (n > 0) slots_[std::size_t(n - 1)] = 0;
    return n;
}

}  // namespace musicxml

// The score is not owned and must outlive the exporter. A null score is accepted: ExportPart then
// returns false and BuildDocument an empty string.
CMusicXmlExporter::CMusicXmlExporter(CScore* score, std::string path)
    : m_pScore(score), m_strPath(std::move(path)) {}

std::string CMusicXmlExporter::PartPath(const std::string& path, int partCount, int index) {
    if (partCount <= 1) return path;
    // "_partN" goes before the extension; a name without one gets it at the end.
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: for index 0, "/a.b/song" becomes
    // "/a.b/song_part1", while "song.xml" becomes "song_part1.xml".
    const std::size_t at =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
    return path.substr(0, at) + "_part" + std::to_string(index + 1) + path.substr(at);
}

std::string CMusicXmlExporter::BuildDocument(int partIndex) {
    CPart* part = m_pScore ? m_pScore->GetPart(partIndex) : nullptr;
    if (!part) return {};
    CXmlWriter writer;
    Write(writer, *part);
    return std::string(writer.GetText());
}

bool CMusicXmlExporter::ExportPart(CProgressJob* job, int partIndex) {
    CPart* part = m_pScore ? m_pScore->GetPart(partIndex) : nullptr;
    if (!part) return false;
    if (job) job->PushStage(1);
    bool saved = false;
    try {
        CXmlWriter writer;
        Write(writer, *part);
        // Saving starts after the whole document has been built in memory, so a symbol that throws
        // in Write leaves the target path untouched.
        saved = writer.SaveToFile(PartPath(m_strPath, m_pScore->GetPartCount(), partIndex));
    } catch (const std::exception&) {
        // Runs on the progress job's worker: a symbol that cannot be written costs this file only.
        saved = false;
    }
    // Reached after a caught exception too, so the stage pushed above is popped on failure as well
    // as on success.
    if (job) {
        job->Step(1);
        job->PopStage();
    }
    return saved;
}

void CMusicXmlExporter::Write(CXmlWriter& writer, CPart& part) {
    writer.WriteProlog(false);
    writer.WriteDoctype(kDoctype);
    writer.BeginElement("score-partwise", false, true);
    writer.WriteAttribute("version", "1.1");
    writer.CloseStartTag();
    writer.WriteTextElement("movement-title", m_pScore->GetTitle());
    WriteIdentification(writer);
    WriteDefaults(writer, part);

    musicxml::Context ctx(writer, *m_pScore);
    // Durations are counted in this unit, the divisions of a quarter, so it must be set before the
    // first measure is written.
    ctx.divisions = part.GetDurationLcm();
    ctx.options = musicxml::Options::FromScore(*m_pScore);
    BuildPartGroups(part);
    WritePartList(writer);
    for (const musicxml::PartGroup& group : groups_) WritePart(ctx, group);
    writer.EndElement();
}

void CMusicXmlExporter::WriteIdentification(CXmlWriter& writer) {
    writer.BeginElement("identification", false, false);
    writer.BeginElement("creator", false, true);
    writer.WriteAttribute("type", "composer");
    writer.CloseStartTag();
    writer.WriteText(m_pScore->GetComposer());
    writer.EndElement();
    writer.BeginElement("encoding", false, false);
    writer.WriteTextElement("software", "lyrano");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[32];
    std::snprintf(date, sizeof date, "%04i-%02i-%02i", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    writer.WriteTextElement("encoding-date", date);
    writer.EndElement();
    writer.EndElement();
}

void CMusicXmlExporter::WriteDefaults(CXmlWriter& writer, CPart& part) {
    writer.BeginElement("defaults", false, false);
    writer.BeginElement("scaling", false, false);
    // 40 tenths make 6 mm, so a tenth is 0.15 mm. The measure code turns internal lengths into
    // tenths with a divisor of its own; changing this pair alone would alter the printed size.
    writer.WriteDoubleElement("millimeters", 6.0);
    writer.WriteIntElement("tenths", 40);
    writer.EndElement();
    WritePageLayoutDefaults(writer, part);
    writer.EndElement();
}

void CMusicXmlExporter::WritePageLayoutDefaults(CXmlWriter& writer, CPart& part) {
    const PageTemplateList& templates = part.GetPageTemplates();
    const std::int32_t arrangement = templates.GetLayoutMode();
    if (arrangement == 0) return;
    PageTemplate sizes;
    switch (arrangement) {
        case 1:
        case 2:
            sizes = templates.GetTemplate(0);
            break;
        case 3:
        case 4:
            sizes = templates.GetTemplate(2);
            break;
        case 5:
            sizes = templates.GetTemplateForPage(0);
            break;
        default:
            sizes.SetDefaults();
    }
    writer.BeginElement("page-layout", false, false);
    musicxml::WritePageSize(writer, sizes);
    if (arrangement == 1 || arrangement == 2 || arrangement == 5) {
        musicxml::WritePageMargins(writer, sizes, "both");
    } else if (arrangement == 3 || arrangement == 4) {
        // Page indexes start at 0, so index 2 is the third page, an odd one, and index 1 the
        // second, an even one.
        musicxml::WritePageMargins(writer, templates.GetTemplateForPage(2), "odd");
        musicxml::WritePageMargins(writer, templates.GetTemplateForPage(1), "even");
    }
    writer.EndElement();
}

void CMusicXmlExporter::BuildPartGroups(CPart& part) {
    groups_.clear();
    CSystemManager* grid = part.GetGrid();
    if (!grid) return;
    // A part made of ossia staves alone still needs one MusicXML part: they count as plain staves.
    bool plainStaff = false;
    for (int i = 0; i < grid->GetStaffCount(); ++i)
        if (CStaff* staff = grid->GetStaff(i); staff && staff->GetOssiaKind() == 0) plainStaff = true;
    bool startNew = true;
    for (int i = 0; i < grid->GetStaffCount(); ++i) {
        CStaff* staff = grid->GetStaff(i);
        if (!staff) continue;
        const std::uint32_t flags = staff->GetBracketing();
        // Tested before the ossia staff is skipped, so a group start on a skipped staff carries
        // over to the next written one. Staves with no bits, member plus first, and member give P1
        // with one staff and P2 with two.
        if (!(flags & kGrandMember) || (flags & kGrandFirst)) startNew = true;
        if (plainStaff && staff->GetOssiaKind() != 0) continue;
        if (startNew) groups_.push_back({{}, "P" + std::to_string(groups_.size() + 1)});
        groups_.back().staves.push_back(staff);
        startNew = false;
    }
}

void CMusicXmlExporter::WritePartList(CXmlWriter& writer) {
    writer.BeginElement("part-list", false, false);
    for (const musicxml::PartGroup& group : groups_) {
        writer.BeginElement("score-part", false, true);
        writer.WriteAttribute("id", group.id);
        writer.CloseStartTag();
        std::string name = group.staves.front()->GetName();
        std::string abbreviation = group.staves.front()->GetAbbreviation();
        if (name == "PianoR" || name == "PianoL") {
            name = "Piano";
            abbreviation = "Pno";
        }
        writer.WriteTextElement("part-name", name);
        writer.WriteTextElement("part-abbreviation", abbreviation);
        writer.EndElement();
    }
    writer.EndElement();
}

void CMusicXmlExporter::WritePart(musicxml::Context& ctx, const musicxml::PartGroup& group) {
    ctx.lyricState.clear();
    ctx.writer.WriteCommentBanner();
    ctx.writer.BeginElement("part", false, true);
    ctx.writer.WriteAttribute("id", group.id);
    ctx.writer.CloseStartTag();
    // The first staff sets the bar count for the whole group. The index counts bars of the score,
    // not measure elements, as a multi-measure rest yields several.
    const int measures = group.staves.front()->GetMeasureCount();
    for (int i = 0; i < measures; ++i) musicxml::WriteMeasure(ctx, group, i);
    ctx.writer.EndElement();
}
