#include "score/page_library.h"

std::string PageLayoutLibrary::GetLoadPath() { return {}; }
std::string PageLayoutLibrary::GetSavePath() { return {}; }
void PageLayoutLibrary::LoadPageLibrary() { ResetToBuiltIns(); }
void PageLayoutLibrary::LoadPageLibrary(const std::string&) { ResetToBuiltIns(); }
void PageLayoutLibrary::LoadFromBytes(const std::vector<std::uint8_t>&) { ResetToBuiltIns(); }
bool PageLayoutLibrary::SavePageLibrary() const { return false; }
bool PageLayoutLibrary::SavePageLibrary(const std::string&) const { return false; }
std::vector<std::uint8_t> PageLayoutLibrary::ToBytes() const { return {}; }
void PageLayoutLibrary::ResetToBuiltIns() { layouts_.clear(); }
const PageTemplate* PageLayoutLibrary::FindByDisplayName(const std::string&) const { return nullptr; }
PageTemplate* PageLayoutLibrary::FindByDisplayName(const std::string&) { return nullptr; }
void PageLayoutLibrary::RemoveEqual(const PageTemplate&) {}
bool PageLayoutLibrary::Add(const PageTemplate&) { return false; }
