/*
 * Loads one string with the CD writer's resources in force just for the call.
 */
#include "cdwriter/lycd_resources.h"

CString LycdString(UINT id) {
    CLYCDResourceScope scope;
    CString text;
    text.LoadString(id);
    return text;
}
