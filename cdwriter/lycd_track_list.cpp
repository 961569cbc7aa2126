#include "cdwriter/lycd_track_list.h"

void CLYCDTrackList::Setup() { SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT); }
