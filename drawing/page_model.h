#pragma once
// The laid-out page model of a part: pages, the lines of bars on them and the staff rows of each
// line. It is computed from the score by the part's page flow after every change of layout and
// never stored.
#include "drawing/line_staff.h"
#include "drawing/part_page_list.h"
#include "drawing/score_layout.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "drawing/score_pools.h"
#include "drawing/staff_anchor.h"
