// The seven palettes: their buttons, fly-outs and bitmaps, in the order they are created.
#include <utility>
#include <vector>

#include "editing/palette_set.h"
#include "platform/app_utils.h"

namespace {

constexpr DWORD kPaletteStyle = 0x2812;  // top alignment, bottom border, tooltips, fixed size
constexpr UINT kSeparatorBitmap = 41096;

// One button of a fly-out. A negative id marks an inert cell that only shows a picture.
struct Cell {
    int id;
    UINT base;
};

// A button, and the fly-out it opens when FLY_ID is not 0.
struct Item {
    Item(int id, UINT base) : id(id), base(base) {}
    Item(int id, UINT base, UINT flyId, std::vector<Cell> fly, int flyColumns = 0, int newHeight = 0)
        : id(id),
          base(base),
          flyId(flyId),
          fly(std::move(fly)),
          flyColumns(flyColumns),
          newHeight(newHeight) {}
    // In the layouts below, an item with a fly-out also appears among its own fly-out's cells,
    // with the same id and bitmap base. Keep the two entries in step.
    int id;
    UINT base;
    UINT flyId = 0;
    std::vector<Cell> fly;
    int flyColumns = 0;  // 0: one row
    int newHeight = 0;   // not 0: the box's buttons are this high from this item on
};

// One palette: its window id, the starting size of its buttons, its column count and its buttons
// in the order they are added.
struct PaletteLayout {
    UINT id;
    int width;
    int height;
    int columns;
    std::vector<Item> items;
};

// Tools FIRST..LAST with bitmap bases BASE, BASE + STEP...
std::vector<Cell> Run(int first, int last, UINT base, UINT step) {
    // Both ends are included: Run(16474, 16481, 41277, 4) gives 16474 the base 41277, 16475 the
    // base 41281 and 16481 the base 41305. A button uses four consecutive bitmaps, so a step of 4
    // packs them, while a step of 8 leaves room for a second set between two tools.
    std::vector<Cell> cells;
    for (int id = first; id <= last; ++id) cells.push_back({id, base + step * static_cast<UINT>(id - first)});
    return cells;
}

// Keeps the order of the parts, which is the order the cells are added to the fly-out.
std::vector<Cell> Join(std::initializer_list<std::vector<Cell>> parts) {
    std::vector<Cell> cells;
    for (const auto& part : parts) cells.insert(cells.end(), part.begin(), part.end());
    return cells;
}

std::vector<PaletteLayout> Layouts() {
    std::vector<PaletteLayout> layouts;
    // The first two buttons are 36 high; the 23 at the end of the third item applies to that item
    // and to the one after it. The last fly-out has 8 tools, one inert cell and 7 tools, which
    // makes 16 cells for its 8 columns. Its two runs interleave their bitmaps: 41313, 41321 and so
    // on for one, 41317, 41325 and so on for the other.
    layouts.push_back(
        {16386,
         23,
         36,
         2,
         {
             {16447,
              41229,
              16383,
              {{16447, 41229},
               {16452, 41245},
               {16453, 41249},
               {16448, 41233},
               {16454, 41253},
               {16455, 41257},
               {16450, 41237},
               {16451, 41269},
               {16449, 41273},
               {16553, 41241}}},
             {16546, 41261, 16382, {{16546, 41261}, {16547, 41265}}},
             {16479, 41297, 16381, Join({Run(16474, 16481, 41277, 4), {{16497, 41309}}}), 0, 23},
             {16490, 41317, 16380,
              Join({Run(16482, 16489, 41313, 8), {{-1, kSeparatorBitmap}}, Run(16490, 16496, 41317, 8)}), 8},
         }});
    layouts.push_back({16385,
                       23,
                       36,
                       2,
                       {
                           {16456, 41441},
                           {16457, 41449},
                           {16459, 41373},
                           {16460, 41377},
                           {16461, 41381},
                           {16458, 41385},
                           {16468, 41389},
                           {16469, 41393},
                           {16473, 41397},
                           {16467,
                            41425,
                            16379,
                            {{16465, 41401},
                             {16463, 41409},
                             {16470, 41413},
                             {16462, 41405},
                             {16464, 41417},
                             {16559, 41421},
                             {16560, 41445},
                             {16467, 41425},
                             {16466, 41429},
                             {16471, 41433},
                             {16472, 41437}}},
                       }});
    layouts.push_back(
        {16384,
         23,
         23,
         2,
         {
             {16403, 41012, 16378, Run(16400, 16408, 41000, 4)},
             {16409, 41036},
             {16425, 41205, 16377, Join({{{16431, 41189}}, Run(16422, 16430, 41193, 4)})},
             {16499, 41165, 16376, Join({Run(16498, 16502, 41161, 4), {{16561, 41181}, {16503, 41185}}})},
             {16410, 41044, 16375, {{16410, 41044}, {16412, 41040}, {16411, 41048}}},
             {16413, 41052},
             {16432, 41056, 16374, {{16432, 41056}, {16433, 41060}}},
             {16415, 41068, 16373, {{16414, 41064}, {16415, 41068}}},
             {16416, 41072, 16372, Run(16416, 16420, 41072, 4)},
             {16421, 41092},
         }});
    // Tools 16416, 16418 and 16420 also stand in palette 16384, to which their tool state assigns
    // them. Both copies show the same state, because UpdateToolButtons walks the buttons of every
    // palette.
    layouts.push_back({16387,
                       23,
                       23,
                       2,
                       {
                           {16436, 41097},
                           {16563, 41724},
                           {16548, 41101},
                           {16439, 41105},
                           {16434, 41109},
                           {16435, 41113},
                           {16437, 41117},
                           {16438, 41121},
                           {16440, 41125},
                           {16416, 41072},
                           {16418, 41080},
                           {16420, 41088},
                           {16441, 41129, 16371, {{16441, 41129}, {16442, 41133}}},
                           {16443, 41137, 16370,
                            Join({Run(16443, 16446, 41137, 4),
                                  {{16564, 41728}, {16565, 41732}, {16566, 41736}, {16567, 41740}}})},
                           {16556, 41153},
                           {16557, 41157},
                       }});
    layouts.push_back({16389,
                       69,
                       21,
                       1,
                       {
                           {16528, 41497},
                           {16522, 41469, 16369, Join({Run(16518, 16525, 41453, 4), {{16562, 41693}}})},
                           {16527, 41489, 16368, {{16527, 41489}, {16552, 41493}, {16526, 41485}}},
                       }});
    // The fly-out runs from bitmap base 41549 down to 41509, so its cells are written out; Run
    // only counts upward.
    layouts.push_back({16388,
                       47,
                       21,
                       1,
                       {
                           {16504, 41561},
                           {16505, 41565},
                           {16506, 41501},
                           {16507, 41505},
                           {16513,
                            41537,
                            16367,
                            {{16555, 41549},
                             {16515, 41545},
                             {16514, 41541},
                             {16513, 41537},
                             {16512, 41533},
                             {16558, 41529},
                             {16511, 41525},
                             {16510, 41521},
                             {16509, 41517},
                             {16508, 41513},
                             {16554, 41509}}},
                           {16516, 41553},
                           {16517, 41557},
                       }});
    // Id 32957 is the command the score view maps to its nudge mode, not a tool of the 16400
    // series. The fly-out's step of 8 leaves four bitmaps after each tool's first four, and
    // SetRehearsalStyle switches to those for letters.
    layouts.push_back({16390,
                       23,
                       23,
                       2,
                       {
                           {16529, 41569},
                           {16530, 41573},
                           {16531, 41669},
                           {32957, 41673},
                           {16536, 41577, 16366, Run(16536, 16545, 41577, 8)},
                           {16551, 41681},
                           {16534, 41657},
                           {16535, 41689},
                           {16532, 41685},
                           {16533, 41677},
                           {16549, 41661},
                           {16550, 41665},
                       }});
    return layouts;
}

// Used for palette buttons and fly-out cells alike. The result can be null, which CreatePalettes
// treats as a failure only for a palette's own buttons.
CLYToolBoxBtn* AddCell(CLYToolBox& box, int id, UINT base) {
    // An inert cell shows the same picture in every state.
    if (id < 0) return box.AddButton(id, base, base, base, base);
    // The four pictures are passed in the order base, base + 3, base + 2, base + 1.
    // SetRehearsalStyle passes them in the same order, so a change here must be made there too.
    return box.AddButton(id, base, base + 3, base + 2, base + 1);
}

// Floats BAR at AT, allowed on no side, and hides it.
void FloatHidden(CFrameWnd* frame, CControlBar& bar, CPoint at) {
    bar.EnableDocking(0);
    frame->FloatControlBar(&bar, at);
    frame->ShowControlBar(&bar, FALSE, TRUE);
}

}  // namespace

// Builds every palette with its fly-outs, all hidden at the corner of the work area; PlacePalettes
// later moves them to their stored places. A failure returns at once and leaves the palettes built
// so far in place. DestroyPalettes copes with that, since it skips bars without a window.
bool CPaletteSet::CreatePalettes(CFrameWnd* frame) {
    m_pMainFrame = frame;
    if (!frame) return false;
    CRect area;
    GetDesktopWorkArea(&area);
    const CPoint corner = area.TopLeft();
    for (const PaletteLayout& layout : Layouts()) {
        // The slot comes from the palette id, not from the position in the list, which is not in
        // id order. Tool states store the same index.
        CPaletteBar& bar = m_palettes[layout.id - kFirstPaletteId];
        bar.m_nButtonWidth = layout.width;
        bar.m_nButtonHeight = layout.height;
        bar.m_nColumns = layout.columns;
        if (!bar.Create(frame, kPaletteStyle, layout.id)) return false;
        for (const Item& item : layout.items) {
            // Set before the button is added, so the new height already counts for this item.
            if (item.newHeight) bar.m_nButtonHeight = item.newHeight;
            CLYToolBoxBtn* button = AddCell(bar, item.id, item.base);
            if (!button) return false;
            if (!item.flyId) continue;
            CLYToolBox* flyOut = button->CreateFlyOut(frame, item.flyId);
            // A fly-out that cannot be created is left out, and its button stays as a plain one.
            if (!flyOut) continue;
            if (item.flyColumns) flyOut->m_nColumns = item.flyColumns;
            std::vector<CLYToolBoxBtn*> cells;
            // Cells can be null here; SetRehearsalStyle skips null pointers.
            for (const Cell& cell : item.fly) cells.push_back(AddCell(*flyOut, cell.id, cell.base));
            flyOut->LayoutByColumns();
            FloatHidden(frame, *flyOut, corner);
            // 16366 is the fly-out with the ten tools 16536 to 16545. Its buttons are remembered
            // so that their pictures can be changed later without searching the palettes.
            if (item.flyId == 16366) {
                m_pRehearsalParent = button;
                for (std::size_t i = 0; i < cells.size() && i < m_rehearsalButtons.size(); ++i)
                    m_rehearsalButtons[i] = cells[i];
            }
        }
        bar.LayoutByColumns();
        FloatHidden(frame, bar, corner);
    }
    // Both calls need the finished buttons: the first applies a letter style chosen before the
    // palettes existed, the second copies the tool states to the buttons.
    SetRehearsalStyle();
    UpdateToolButtons();
    return true;
}
