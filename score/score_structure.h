#pragma once
// The score structure: every open score document as a tree of boxes in four columns (documents,
// parts of a score, staves, voices) that the user regroups, merges, joins and renames, and the
// lists of new score documents built from the edited tree.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/geometry.h"

class CPart;
class CProgressJob;
class CScore;
namespace ly {
class IScoreDocument;
}

// ---------------------------------------------------------------- the grid of boxes

// A place in the grid: column 0-3 and index in the column's storage; (-1, -1) is none.
struct ScrStrucPos {
    int column = -1;
    int index = -1;
    bool IsValid() const { return column >= 0 && index >= 0; }
    bool operator==(const ScrStrucPos&) const = default;
};

// One box: it spans the rows row .. row + names - 1, one name per row.
class CScrStrucItem {
public:
    static constexpr std::uint16_t kSelected = 1;
    static constexpr std::uint16_t kWorkMark = 2;  // only while Arrange runs
    static constexpr std::int16_t kNoSource = -1;
    static constexpr const char* kNoSourceName = "---";

    CScrStrucItem() { Reset(); }
    // Id -1, no sources, no parent, row 0, no flags, the window-text colour.
    void Reset();

    int RowSpan() const { return static_cast<int>(names.size()); }
    // The names joined with " / ".
    std::string DisplayName() const;
    bool IsSelected() const { return (flags & kSelected) != 0; }
    void SetSelected(bool selected);
    bool HasParent() const { return parent != -1; }

    std::int16_t id = -1;
    // Ids of items of the same column of the reference grid, one per segment; -1 for none.
    std::vector<std::int16_t> sources;
    std::int16_t parent = -1;
    std::int16_t row = 0;
    std::uint16_t flags = 0;
    COLORREF colour = 0;
    std::vector<std::string> names;
};

struct ScrStrucColumn {
    std::vector<CScrStrucItem> items;
    std::int32_t nextId = 0;
};

class CScrStrucGrid {
public:
    enum Column : int { kDocuments = 0, kScoreParts = 1, kParts = 2, kVoices = 3, kColumns = 4 };
    // What Validate and CheckVoiceSources find.
    enum Error : int {
        kOk = 0,
        kNoParent = 1,
        kNoChild = 2,
        kTooManyScoreParts = 3,
        kTooManyVoices = 5,
        kMixedVoices = 6
    };
    static constexpr int kMaxScoreParts = 32;
    static constexpr int kMaxVoices = 4;
    static constexpr int kRowLimit = 16384;  // rows and row moves stay below this
    // Match modes of MergeItemInto.
    enum Match : int { kMatchByName = 0, kMatchByColour = 1 };

    // ---------------------------------------------------------------- storage
    std::vector<CScrStrucItem>& Items(int column) { return columns_[std::size_t(column)].items; }
    const std::vector<CScrStrucItem>& Items(int column) const { return columns_[std::size_t(column)].items; }
    ScrStrucColumn& GetColumn(int column) { return columns_[std::size_t(column)]; }
    const ScrStrucColumn& GetColumn(int column) const { return columns_[std::size_t(column)]; }
    // The item at POS, or null.
    CScrStrucItem* Item(ScrStrucPos pos);
    const CScrStrucItem* Item(ScrStrucPos pos) const;
    // Appends ITEM to COLUMN taking the next id of its counter; the index of the new item.
    int AppendWithNewId(int column, CScrStrucItem item);
    // The four columns and their next ids of OTHER.
    void TakeColumns(const CScrStrucGrid& other);

    int GetVisibleColumns() const { return visibleColumns_; }
    void SetVisibleColumns(int count) { visibleColumns_ = count == 4 ? 4 : 3; }
    bool IsVisible(int column) const { return column >= 0 && column < visibleColumns_; }
    int GetRowCount() const { return rowCount_; }
    void SetRowCount(int count) { rowCount_ = count; }
    // 1 + the largest row of any item of the visible columns, 0 when they are empty. The editing
    // works with the stored count (OpenRow, MoveSelectedRows): recompute it after every change.
    int UpdateRowCount();

    // ---------------------------------------------------------------- lookups
    // The index of the item with ID in COLUMN, or -1.
    int IndexOfId(int column, int id) const;
    // The item of column - 1 that owns the item; (-1, -1) for column 0 or a missing parent.
    ScrStrucPos FindParent(int column, int index) const;
    // Indexes (in column + 1, storage order) of the item's children.
    std::vector<int> ChildIndexes(int column, int index) const;
    // The first item of COLUMN at ROW: spanning it, or (without SPANNING) starting at it.
    ScrStrucPos ItemAtRow(int column, int row, bool spanning) const;
    // (column, first row) of the item.
    ScrStrucPos GetItemRow(int column, int index) const;

    // ---------------------------------------------------------------- selection
    ScrStrucPos FirstSelected() const;
    // The next selected item of POS's column at or after POS's index.
    ScrStrucPos NextSelectedInColumn(ScrStrucPos pos) const;
    int CountSelected() const;
    // Clears the selection outside COLUMN (everywhere for -1).
    void DeselectOtherColumns(int column);
    void SelectRange(ScrStrucPos a, ScrStrucPos b);

    // ---------------------------------------------------------------- editing
    // A new item (no source, one empty name) at ROW; its index, or -1.
    int InsertItem(int column, int row);
    // Moves down by one row every item starting in the block of occupied rows from ROW on.
    int OpenRow(int column, int row);
    // The dialog's insert step: the new item gets its parent (and a document a score part under
    // it) and becomes the only selected item; its index, or -1.
    int InsertAtUserRow(int column, int row);
    // A copy of the item (without parent) and of its subtree at TARGETROW; the copy's index or -1.
    int DuplicateItem(ScrStrucPos pos, int targetRow);
    // The same, the copy padded at the front with no-source segments to ROWTOTAL names.
    int DuplicatePadded(ScrStrucPos pos, int targetRow, int rowTotal);
    // Removes the item with its subtree; the number of items removed.
    int RemoveItem(ScrStrucPos pos);
    // Appends no-source segments until the item has N names.
    static void PadItem(CScrStrucItem& item, int n);
    void PadDescendants(ScrStrucPos pos, int n);
    // Moves the selected items of COLUMN by COUNT rows; 1 when something moved.
    int MoveSelectedRows(int column, int count);
    bool StepItemRow(int column, int row, int direction);
    // Stable sort of a column (or of all four) by row.
    void SortColumn(int column);
    void SortAll();
    void PackChildren(int parentColumn);
    // Packs every column under its parents, then centres parents on their children.
    void Arrange();
    // The occurrence number of NAME among the names counted so far (then counted once more).
    int NameOccurrence(const std::string& name);
    // The index (in column + 1) of the OCCURRENCE-th child of PARENT named NAME, or -1.
    int FindChildByName(ScrStrucPos parent, const std::string& name, int occurrence) const;
    // The index of the first child of PARENT with COLOUR, or -1.
    int FindChildByColour(ScrStrucPos parent, COLORREF colour) const;
    // Joins the item at SOURCE into a matching child of TARGET (or a padded copy under TARGET);
    // the index of the item that received it, or -1.
    int MergeItemInto(ScrStrucPos source, int sourceRow, ScrStrucPos target, int rowTotal, int match);
    // The dialog's Merge and Join commands over the selection.
    void MergeSelected();
    void JoinSelected();
    // Error code; the offending item is selected.
    int Validate();
    int CheckVoiceSources(const CScrStrucGrid& reference);

private:
    std::vector<std::pair<std::string, int>> nameOccurrences_;
    int visibleColumns_ = 3;
    int rowCount_ = 0;
    std::array<ScrStrucColumn, kColumns> columns_;
};

// ---------------------------------------------------------------- the lists of new documents

// The program's copyable list.
template <class T>
using CMyList = std::vector<T>;

struct CScrStrucVoice {
    std::int32_t index = -1;       // place in its part's voice list
    std::int32_t voiceIndex = -1;  // source voice 0-3
    std::int32_t staffIndex = -1;  // source normal-staff index in its part
    std::int32_t partIndex = -1;   // source part index in its score
    ly::IScoreDocument* document = nullptr;
    std::int32_t reserved = -1;
};

// One staff of a new part: one source staff (or none) per segment in time.
struct CScrStrucPart {
    std::int32_t id = -1;
    std::vector<std::int32_t> staffIndexes;
    std::vector<std::int32_t> partIndexes;
    std::vector<ly::IScoreDocument*> documents;
    std::int32_t reserved = -1;
    CMyList<CScrStrucVoice> voices;
    std::string name;

    // The score of segment N with its part and staff indexes; else that of the first voice
    // whose document has a score; null (and -1, -1) when none.
    CScore* FindSource(int& partIndex, int& staffIndex, int segment) const;
};

// The source score of segment 0.
CScore* ScoreStructureFindItem(const CScrStrucPart& part);

struct CScrStrucScorePart {
    std::int32_t id = -1;
    std::vector<std::int32_t> partIndexes;
    std::vector<ly::IScoreDocument*> documents;
    CMyList<CScrStrucPart> parts;
    std::string name;
};

struct CScrStrucDoc {
    std::int32_t id = -1;
    ly::IScoreDocument* sourceDocument = nullptr;
    CMyList<CScrStrucScorePart> scoreParts;
    std::string name;
};

// An open score document as the structure sees it.
struct ScrStrucSource {
    ly::IScoreDocument* document = nullptr;
    std::string title;
};

// The score of a document, or null.
CScore* ScoreOfDocument(ly::IScoreDocument* document);

// Fills a grid from the open documents and turns the edited grid into the documents to create.
class CScrStrucBuilder {
public:
    // Fills GRID from SOURCES and keeps a copy of it as the reference grid.
    CScrStrucBuilder(CScrStrucGrid& grid, const std::vector<ScrStrucSource>& sources);
    void FillFromDocuments(CScrStrucGrid& grid, const std::vector<ScrStrucSource>& sources);
    // One entry per item of GRID's documents column (GRID sorted by row); returns 1.
    int Build(const CScrStrucGrid& grid, CMyList<CScrStrucDoc>& out) const;
    const CScrStrucGrid& GetReference() const { return reference_; }

private:
    int Lookup(const std::unordered_map<int, int>& map, int id) const;
    ly::IScoreDocument* DocumentOf(int documentItemId) const;

    std::unordered_map<int, int> voiceMap_;      // voice item -> voice 0-3
    std::unordered_map<int, int> staffMap_;      // part item -> normal-staff index
    std::unordered_map<int, int> scorePartMap_;  // score-part item -> part index
    std::unordered_map<int, ly::IScoreDocument*> documentMap_;
    CScrStrucGrid reference_;
};

// ---------------------------------------------------------------- the live structure

// The structure one new document is being built from; one exists at a time, while the new
// documents are made.
class CScoreStructure4 {
public:
    CScoreStructure4();
    ~CScoreStructure4();
    CScoreStructure4(const CScoreStructure4&) = delete;
    CScoreStructure4& operator=(const CScoreStructure4&) = delete;

    // The live structure, or null.
    static CScoreStructure4* GetLive();

    // For each entry, in order: makes it the current document and runs NEWDOCUMENT, which builds
    // the new document from the live structure. Returns 1.
    int CreateScores(const CMyList<CScrStrucDoc>& list, const std::function<void()>& newDocument);
    // Adds the current document's parts to DOCUMENT's score behind the Please Wait window; 0
    // without a document or a score.
    int BuildDocument(ly::IScoreDocument* document);
    // The worker: every part of the current document; returns 1.
    int AddScoreParts(CProgressJob* job);
    int AddScorePart(ly::IScoreDocument* target, const CScrStrucScorePart& part, CProgressJob* job);
    // The staves of one structure part in PART, the source voice-table entries renumbered
    // through REMAP; each stretch lasts as long as SCOREPART's source of that stretch, when given.
    void FillPart(CPart& part, ly::IScoreDocument* target, const CScrStrucPart& structurePart,
                  CProgressJob* job, const std::vector<int>& remap,
                  const CScrStrucScorePart* scorePart = nullptr);

    CScrStrucDoc& GetCurrent() { return current_; }
    ly::IScoreDocument* GetTarget() const { return target_; }

private:
    CScrStrucDoc current_;
    ly::IScoreDocument* target_ = nullptr;
};
