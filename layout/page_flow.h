#pragma once
// The page flow: a part's bars, one long row, flow into lines and the lines into pages made from
// the part's page templates. Break marks on the barlines force a new page (1) or keep two bars on
// one line (2); the first page keeps room for the title and the credits; the long view puts every
// bar on one line of one wide page.
#include <cstdint>

class CPart;

namespace ly {

// Room the first page keeps for the title and for the credits.
inline constexpr std::int32_t kTitleReserve = 4572;
inline constexpr std::int32_t kCreditsReserve = 3048;

// Lays PART's bars out into lines and pages; the result replaces the part's pages, and the score
// rebuilds its list of all pages.
void LayoutPages(CPart& part, bool longView);

// Installs the page flow (the score's pagination calls it), the bars' spacing and the painter of
// barlines and jump marks as the process's services.
void InstallPageLayout();

}  // namespace ly
