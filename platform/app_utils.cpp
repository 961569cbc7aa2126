#include "platform/app_utils.h"

#include "platform/gdi.h"

namespace {

int AddFamily(const LOGFONT* lf, const TEXTMETRIC*, DWORD, LPARAM param) {
    reinterpret_cast<std::vector<CString>*>(param)->push_back(CString(lf->lfFaceName));
    return 1;
}

}  // namespace

void ListFontFamilies(std::vector<CString>& list) {
    list.clear();
    LOGFONT filter{};
    filter.lfCharSet = ANSI_CHARSET;
    EnumFontFamiliesEx(nullptr, &filter, AddFamily, reinterpret_cast<LPARAM>(&list), 0);
}
