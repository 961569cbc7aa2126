#pragma once
// The groups of artwork the generator writes.
#include <string>
#include <vector>

#include "tools/artwork/canvas.h"

namespace art {

// A button picture: its bitmap ids come from BASE (see the group's writer), W x H pixels.
struct Tool {
    unsigned base;
    int w;
    int h;
    Picture pic;
    std::string name;
};

std::vector<Tool> PaletteTools();
std::vector<Tool> BarTools();
std::vector<Tool> ConsoleTools();
std::vector<Tool> IconTools();
// A cursor: in the set "enfcur" or the program's own, with its hot spot.
struct CursorArt {
    unsigned id;
    bool inSet;
    Image img;
    int hotX;
    int hotY;
};
std::vector<CursorArt> Cursors();
// Normal, hot, current and disabled, with alpha.
std::vector<Image> IconStates(const Rendered& r);

}  // namespace art
