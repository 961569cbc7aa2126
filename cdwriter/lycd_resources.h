#pragma once
// The CD writer's own resources (cdwriter/resources/: strings, dialogs and its icon, in English
// and German). While a CLYCDResourceScope lives, they come before the program's, in the user's
// language.
#include <span>

#include "platform/cstring.h"
#include "platform/resources.h"

// Built from cdwriter/resources/ (cmake/Resources.cmake).
std::span<const ly::ResourceEntry> LycdResources();

class CLYCDResourceScope {
public:
    CLYCDResourceScope() : table_(LycdResources(), ly::UserLanguage()) {}

private:
    ly::ScopedResourceTable table_;
};

// String ID of the CD writer ("" when it has none).
CString LycdString(UINT id);
