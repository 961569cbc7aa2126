/*
 * Keeps typed settings in sets keyed by integer id and moves their values between memory, the
 * profile and a tagged binary block. An owner first creates a set, which points a shared builder
 * at it; groups, pages, items and controls are then registered in that order, each call working on
 * what the previous ones left current. Persistent items take their starting value from the profile
 * during registration and go back to it when a setter changes them. Later access goes by id and
 * checks the item's type code before casting. Reading a block relies on the registered items to
 * know the layout of the entries, so registration has to come before it.
 */
#include "operations/properties.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/fieldtext.h"
#include "platform/profile.h"
#include "platform/stringtable.h"
#include "records/recordstream.h"

namespace {

constexpr const char* kSection = IPropertiesOwner::kProfileSection;

// File versions from which the int and double values take 4 bytes, and fonts their field form.
constexpr int kVersionWideValues = 528;
constexpr int kVersionFieldFont = 526;

// Each item's Read asks for this again, because the width of an entry depends on the version in
// the header and not on anything in the entry itself.
int FileVersion(const RecordReader& reader) { return reader.GetHeaderVersion(); }

// Skips the stored type byte of an entry.
void SkipTypeByte(RecordReader& reader) { reader.ReadU8(); }

// Every Write of an item with a value starts with this byte, and the matching Read starts by
// skipping it; the two must stay paired or all later entries shift by one byte.
void WriteTypeByte(RecordWriter& writer, char code) { writer.WriteBE(static_cast<std::uint8_t>(code), 1); }

}  // namespace

// ---------------------------------------------------------------------------- items

CPropertyItem::~CPropertyItem() = default;

// The returned pointer stays valid when the vector grows, since only the owning pointers move and
// not the controls.
CPropertyControl* CPropertyItem::AddControl(std::unique_ptr<CPropertyControl> control) {
    m_controls.push_back(std::move(control));
    return m_controls.back().get();
}

// The page refers to items but does not own them; emplace keeps the first item if an id comes
// twice.
void CPropertyGroupPage::AddItem(CPropertyItem* item) { items_.emplace(item->GetId(), item); }

// A page already held under the key is destroyed by the assignment, so keys must be unique within
// the group; the builder's page counter provides that.
CPropertyGroupPage* CPropertyGroup::AddPage(int key, std::unique_ptr<CPropertyGroupPage> page) {
    auto& slot = pages_[key];
    slot = std::move(page);
    return slot.get();
}

// The base versions transfer nothing. A command item inherits both, so its part of a settings
// block is the bare id without a type byte.
void CPropertyItem::Read(RecordReader&) {}

void CPropertyItem::Write(RecordWriter&) const {}

// Sixteen characters are ample: 32 bits give at most eight hexadecimal digits and the terminator.
// Id 26 becomes "1a", and id -1 becomes "ffffffff" through the unsigned cast. The name depends on
// m_id, so the id has to be set before any profile access.
std::string CPropertyItem::GetProfileName() const {
    char name[16];
    std::snprintf(name, sizeof name, "%x", static_cast<unsigned>(m_id));
    return name;
}

// Replaces the template's plain cast, which would cut the 32-bit edit copy to 8 bits: an edit
// value of 256 would commit as 0, whereas here any nonzero value commits as 1.
void CPropertyItem_bool::CommitOrRevert(bool commit) {
    if (commit)
        m_value = m_edit != 0 ? 1 : 0;
    else
        m_edit = m_value;
}

void CPropertyItem_bool::SaveToProfile() {
    WriteProfileInt(kSection, GetProfileName().c_str(), m_value != 0 ? 1 : 0);
}

void CPropertyItem_bool::Read(RecordReader& reader) {
    SkipTypeByte(reader);
    m_value = reader.ReadU8() != 0 ? 1 : 0;
}

void CPropertyItem_bool::Write(RecordWriter& writer) const {
    WriteTypeByte(writer, kTypeCode);
    writer.WriteBE(m_value != 0 ? 1 : 0, 1);
}

void CPropertyItem_int::SaveToProfile() { WriteProfileInt(kSection, GetProfileName().c_str(), m_value); }

// Before the wide form an entry held a single unsigned byte, so only 0 to 255 can come from such a
// file. The branch must match the file exactly, or the next id is read from the wrong place.
void CPropertyItem_int::Read(RecordReader& reader) {
    SkipTypeByte(reader);
    if (FileVersion(reader) >= kVersionWideValues)
        m_value = reader.ReadS32();
    else
        m_value = reader.ReadU8();
}

// The 4-byte form is written unconditionally, and Read expects it only from version 528 on; the
// header of the written file has to carry at least that version.
void CPropertyItem_int::Write(RecordWriter& writer) const {
    WriteTypeByte(writer, kTypeCode);
    writer.WriteBE(static_cast<std::uint32_t>(m_value), 4);
}

// The cast keeps the 32-bit pattern; AddDwordItem takes the number back as unsigned, so values
// above 2147483647 survive the trip.
void CPropertyItem_dword::SaveToProfile() {
    WriteProfileInt(kSection, GetProfileName().c_str(), static_cast<int>(m_value));
}

void CPropertyItem_dword::Read(RecordReader& reader) {
    SkipTypeByte(reader);
    m_value = reader.ReadU32();
}

void CPropertyItem_dword::Write(RecordWriter& writer) const {
    WriteTypeByte(writer, kTypeCode);
    writer.WriteBE(m_value, 4);
}

std::int32_t CPropertyItem_double::ToStored(double value) {
    const double product = value * 100.0;
    // NaN is the one value unequal to itself. It has to leave here, because it would pass both
    // range checks below and reach an integer cast that is undefined for it.
    if (!(product == product)) return 0;  // NaN
    // Truncated toward zero once the binary error of the product is allowed for: 0.29 × 100 is
    // 28.999... in binary and is kept as 29, while 1.239 × 100 is 123.9 and becomes 123.
    const double nearest = std::round(product);
    const double error = std::abs(product) * std::numeric_limits<double>::epsilon() * 64;
    const double scaled = std::abs(product - nearest) <= error ? nearest : std::trunc(product);
    // Clamping comes before the cast, since converting a double outside the 32-bit range is
    // undefined. A value of 30000000.0 scales to 3e9 and is stored as 2147483647; infinities end
    // at the limits too.
    if (scaled >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (scaled <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(scaled);
}

void CPropertyItem_double::SaveToProfile() {
    WriteProfileInt(kSection, GetProfileName().c_str(), ToStored(m_value));
}

// Undoes ToStored: a stored 29 becomes 0.29. Writing that again yields 29 and not 28, thanks to
// the tolerance in ToStored, so repeated loading and saving does not make values creep downwards.
void CPropertyItem_double::Read(RecordReader& reader) {
    SkipTypeByte(reader);
    if (FileVersion(reader) >= kVersionWideValues)
        m_value = reader.ReadS32() * 0.01;  // signed, so that a negative value reads back
    else
        m_value = reader.ReadU8() * 0.01;
}

void CPropertyItem_double::Write(RecordWriter& writer) const {
    WriteTypeByte(writer, kTypeCode);
    writer.WriteBE(static_cast<std::uint32_t>(ToStored(m_value)), 4);
}

void CPropertyItem_string::SaveToProfile() {
    WriteProfileString(kSection, GetProfileName().c_str(), m_value.c_str());
}

void CPropertyItem_string::Read(RecordReader& reader) {
    SkipTypeByte(reader);
    reader.ReadStdString(m_value);
}

void CPropertyItem_string::Write(RecordWriter& writer) const {
    WriteTypeByte(writer, kTypeCode);
    writer.WriteStdString(m_value);
}

// The profile holds the font as one 60-byte image, and AddFontItem accepts exactly that length
// when reading it back; the two sizes must change together.
void CPropertyItem_font::SaveToProfile() {
    std::uint8_t bytes[60];
    ly::LogFontToBytes(m_value, bytes);
    WriteProfileBinary(kSection, GetProfileName().c_str(), bytes, sizeof bytes);
}

void CPropertyItem_font::Read(RecordReader& reader) {
    SkipTypeByte(reader);
    if (FileVersion(reader) >= kVersionFieldFont) {
        // Fields are gathered in a copy and assigned at the end. Their order and widths mirror
        // Write: five 4-byte numbers, then eight single bytes, then the face name.
        LOGFONT font = m_value;
        font.lfHeight = reader.ReadS32();
        font.lfWidth = reader.ReadS32();
        font.lfEscapement = reader.ReadS32();
        font.lfOrientation = reader.ReadS32();
        font.lfWeight = reader.ReadS32();
        font.lfItalic = reader.ReadU8();
        font.lfUnderline = reader.ReadU8();
        font.lfStrikeOut = reader.ReadU8();
        font.lfCharSet = reader.ReadU8();
        font.lfOutPrecision = reader.ReadU8();
        font.lfClipPrecision = reader.ReadU8();
        font.lfQuality = reader.ReadU8();
        font.lfPitchAndFamily = reader.ReadU8();
        char face[sizeof font.lfFaceName] = {};
        // At most 31 characters, so that the name keeps its terminator; the rest is skipped.
        reader.ReadString(face, sizeof face - 1);
        // The zero-filled buffer and strnlen end the view at the first null, so padding after a
        // short name does not become part of it.
        ly::fieldtext::SetFieldFromFile(font.lfFaceName, sizeof font.lfFaceName,
                                        std::string_view(face, strnlen(face, sizeof face - 1)));
        m_value = font;
    } else {
        // The LOGFONT as it lay in memory: only its 60 bytes belong to the value; more are skipped.
        std::vector<std::uint8_t> bytes;
        reader.ReadBytes(bytes);
        // After a failed read the bytes are not used and the item keeps the value it had.
        if (!reader.HasError()) ly::LogFontFromBytes(bytes.data(), bytes.size(), m_value);
    }
}

// Writes the field form whatever form the value was read from, so a font loaded as a memory image
// is converted when the file is saved.
void CPropertyItem_font::Write(RecordWriter& writer) const {
    WriteTypeByte(writer, kTypeCode);
    writer.WriteBE(static_cast<std::uint32_t>(m_value.lfHeight), 4);
    writer.WriteBE(static_cast<std::uint32_t>(m_value.lfWidth), 4);
    writer.WriteBE(static_cast<std::uint32_t>(m_value.lfEscapement), 4);
    writer.WriteBE(static_cast<std::uint32_t>(m_value.lfOrientation), 4);
    writer.WriteBE(static_cast<std::uint32_t>(m_value.lfWeight), 4);
    writer.WriteBE(m_value.lfItalic, 1);
    writer.WriteBE(m_value.lfUnderline, 1);
    writer.WriteBE(m_value.lfStrikeOut, 1);
    writer.WriteBE(m_value.lfCharSet, 1);
    writer.WriteBE(m_value.lfOutPrecision, 1);
    writer.WriteBE(m_value.lfClipPrecision, 1);
    writer.WriteBE(m_value.lfQuality, 1);
    writer.WriteBE(m_value.lfPitchAndFamily, 1);
    const std::string face =
        ly::fieldtext::ToFile(ly::fieldtext::FieldText(m_value.lfFaceName, sizeof m_value.lfFaceName),
                              sizeof m_value.lfFaceName - 1);
    writer.WriteBytes(face.data(), face.size());
}

// ---------------------------------------------------------------------------- sets

CPropertySet::CPropertySet() = default;

CPropertySet::~CPropertySet() = default;

// Assigning to the slot destroys any group already under this key, together with the pages it
// owns. The set keeps ownership and the result is only a borrowed pointer.
CPropertyGroup* CPropertySet::AddGroup(int key, std::unique_ptr<CPropertyGroup> group) {
    auto& slot = m_groups[key];
    slot = std::move(group);
    return slot.get();
}

// Sees only the listed items. One that Insert set aside because its id was taken cannot be reached
// from here, and so neither by the getters and setters.
CPropertyItem* CPropertySet::Find(std::int32_t id) const {
    auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second.get();
}

// The raw pointer is taken first because the item is moved away in both branches. A duplicate is
// kept alive in m_unlisted so that the caller's pointer and later control calls remain valid, but
// committing, saving and writing pass it over.
CPropertyItem* CPropertySet::Insert(std::unique_ptr<CPropertyItem> item) {
    CPropertyItem* raw = item.get();
    if (m_items.count(raw->GetId()))
        m_unlisted.push_back(std::move(item));
    else
        m_items.emplace(raw->GetId(), std::move(item));
    return raw;
}

// Passing false fills the edit copies from the values. Registration leaves the edit copies empty,
// so this has to run before they are edited; committing straight after registration would
// overwrite the values with zeros and empty strings.
void CPropertySet::CommitAll(bool commit) {
    for (auto& [id, item] : m_items) item->CommitOrRevert(commit);
}

void CPropertySet::SaveAllToProfile() {
    // The batch object lives until the loop is done, so all the profile writes fall within its
    // lifetime.
    ly::ProfileWriteBatch batch;
    for (auto& [id, item] : m_items) item->SaveToProfile();
}

// Values stay as they are until a commit follows, so a reset can still be undone by reverting.
void CPropertySet::ResetAllEditsToDefault() {
    for (auto& [id, item] : m_items) item->ResetEditToDefault();
}

// An entry has no length field; its size follows from its type alone. A set with just a true bool
// under id 5 takes ten bytes: the id in four, 'b', 1, and the four zero bytes of the end mark. An
// empty set writes the end mark only.
void CPropertySet::Write(RecordWriter& writer) const {
    for (auto& [id, item] : m_items) {
        writer.WriteBE(static_cast<std::uint32_t>(id), 4);
        item->Write(writer);
    }
    writer.WriteBE(0, 4);
}

namespace {

// A temporary item that reads past an entry of an id the set does not know.
std::unique_ptr<CPropertyItem> ItemForTypeCode(std::uint8_t code) {
    // These codes must match the kTypeCode of the item classes. A new type with an entry of its
    // own needs a case here, or blocks that contain it cannot be skipped where its id is unknown.
    switch (code) {
        case '2':
            return std::make_unique<CPropertyItem_dword>();
        case 'b':
            return std::make_unique<CPropertyItem_bool>();
        case 'd':
            return std::make_unique<CPropertyItem_double>();
        case 'f':
            return std::make_unique<CPropertyItem_font>();
        case 'i':
            return std::make_unique<CPropertyItem_int>();
        case 's':
            return std::make_unique<CPropertyItem_string>();
        default:
            return nullptr;
    }
}

}  // namespace

// Items whose ids do not occur in the block keep their current values. Only the values change:
// edit copies and the profile are left alone.
void CPropertySet::Read(RecordReader& reader) {
    // Every read is bounded by the reader's limit; a block cut short ends the reading.
    while (!reader.HasError()) {
        std::int32_t id = reader.ReadS32();
        if (id == 0 || reader.HasError()) return;
        // The registered item determines how the entry is decoded and the stored type byte is not
        // compared with it, so an id must keep its type for as long as files using it are to be
        // read.
        if (CPropertyItem* item = Find(id)) {
            item->Read(reader);
            continue;
        }
        if (reader.Remaining() < 1) continue;  // the next id read fails and ends the block
        // The type byte is looked at without moving the position, because the temporary item's
        // Read skips it itself. After an unknown command id this byte already belongs to the next
        // id; for ids below 0x01000000 it is 0, which matches no code.
        std::uint8_t next = reader.GetData()[reader.GetPosition()];
        if (auto temporary = ItemForTypeCode(next)) temporary->Read(reader);
        // Any other byte is left unread: an unknown command item has no entry after its id.
    }
}

// ---------------------------------------------------------------------------- owner

IPropertiesOwner::IPropertiesOwner() {
    // The remaining fields stay zero from the member's initialiser.
    m_font.lfHeight = 10;
    std::strcpy(m_font.lfFaceName, "Times New Roman");
}

IPropertiesOwner::~IPropertiesOwner() = default;

// Replacing a set destroys its items, groups and pages, so pointers handed out earlier become
// invalid. PointAt also clears the counters and the current group, page and item, so nothing
// registered next can refer to the old set.
void IPropertiesOwner::NewPreferenceSet() {
    m_preferences = std::make_unique<CPropertySet>();
    m_builder.PointAt(m_preferences.get());
}

// Moves the cursor away from the preference set. Its registration, controls included, should be
// finished by then, because from here on the Add calls fill this set.
void IPropertiesOwner::NewSettingSet() {
    m_settings = std::make_unique<CPropertySet>();
    m_builder.PointAt(m_settings.get());
}

// Without a preference set the title is dropped, so NewPreferenceSet has to come first.
void IPropertiesOwner::SetPreferenceTitle(std::string title) {
    if (m_preferences) m_preferences->SetTitle(std::move(title));
}

// Common last step of the item Add functions: hands ownership to the current set, makes the item
// the target of the following control calls and lists it on the current page.
template <typename Item>
Item* IPropertiesOwner::Register(std::unique_ptr<Item> item, std::int32_t id) {
    item->SetPage(m_builder.currentPage);
    // The value items had their id set earlier for the profile lookup; a command item gets it only
    // here.
    item->SetId(id);
    // Id 0 ends a settings block when read back: an item under it would hide every later one.
    if (!m_builder.target || id == 0) {
        // Clearing lastItem makes the control calls that follow do nothing; otherwise they would
        // attach to the item registered before the refused one.
        m_builder.lastItem = nullptr;
        return nullptr;
    }
    auto* raw = static_cast<Item*>(m_builder.target->Insert(std::move(item)));
    m_builder.lastItem = raw;
    // Find returns a different item when the id was already taken, so a duplicate does not enter
    // the page's list.
    if (m_builder.currentPage && m_builder.target->Find(id) == raw) m_builder.currentPage->AddItem(raw);
    return raw;
}

namespace {

// A string id that cannot be loaded gives an empty caption, and registration carries on.
std::string Caption(unsigned id) { return ly::LoadStringById(id).value_or(std::string()); }

}  // namespace

// Clearing the page keeps items registered before the next AddPage from joining a page of the
// previous group. Keys count from 0 in registration order.
void IPropertiesOwner::AddGroup(unsigned captionId) {
    if (!m_builder.target) return;
    const int key = m_builder.groupCounter++;
    m_builder.currentGroup =
        m_builder.target->AddGroup(key, std::make_unique<CPropertyGroup>(captionId, Caption(captionId)));
    m_builder.currentPage = nullptr;
}

void IPropertiesOwner::AddPage(unsigned captionId, int left, int top, int right, int bottom) {
    if (!m_builder.target || !m_builder.currentGroup) return;
    // The page counter runs on across groups: if the first group has pages 0 and 1, the second
    // group's first page gets key 2.
    const int key = m_builder.pageCounter++;
    m_builder.currentPage = m_builder.currentGroup->AddPage(
        key, std::make_unique<CPropertyGroupPage>(m_builder.currentGroup, captionId, Caption(captionId),
                                                  RECT{left, top, right, bottom}));
}

// Creates the control and derives its id from the item and the role. For item 1000 the main
// control gets 1000, a radio button of value 2 gets 1002, and a companion gets 1000 + 16384 =
// 17384. Ids directly above an item with radio buttons therefore need to stay free.
CPropertyControl* IPropertiesOwner::AttachControl(int kind, int role, int left, int top, int right,
                                                  int bottom, std::int32_t radioValue) {
    CPropertyItem* item = m_builder.lastItem;
    if (!item) return nullptr;
    auto control = std::make_unique<CPropertyControl>();
    control->kind = kind;
    control->radioValue = radioValue;
    control->rect = RECT{left, top, right, bottom};
    // The counter already points past the current group, hence the minus one; -1 marks a control
    // made before any group.
    control->groupIndex = m_builder.currentGroup ? m_builder.groupCounter - 1 : -1;
    const std::int32_t id = item->GetId();
    if (role == kPropertyRoleMain) {
        control->controlId = kind == kPropertyRadio ? id + radioValue : id;
        item->SetMainControlKind(kind);
    } else if (role == kPropertyRoleCompanion && kind != kPropertyRadio) {
        control->controlId = id + 0x4000;
    } else {
        // Reached also by a companion radio button, which thus gets 0xFFFF like any other plain
        // control.
        control->controlId = kind == kPropertyStatic ? 0 : 0xFFFF;
    }
    return item->AddControl(std::move(control));
}

void IPropertiesOwner::AddStaticControl(unsigned captionId, int left, int top, int right, int bottom,
                                        int role, bool swatch, COLORREF swatchColour) {
    AddControl(Caption(captionId), left, top, right, bottom, role, swatch, swatchColour);
}

// Takes the caption as ready text; AddStaticControl loads its string and ends up here.
void IPropertiesOwner::AddControl(const std::string& caption, int left, int top, int right, int bottom,
                                  int role, bool swatch, COLORREF swatchColour) {
    if (CPropertyControl* c = AttachControl(kPropertyStatic, role, left, top, right, bottom)) {
        c->texts.push_back(caption);
        c->swatch = swatch;
        c->swatchColour = swatchColour;
    }
}

void IPropertiesOwner::AddButtonControl(unsigned captionId, int left, int top, int right, int bottom,
                                        int role) {
    if (CPropertyControl* c = AttachControl(kPropertyButton, role, left, top, right, bottom))
        c->texts.push_back(Caption(captionId));
}

void IPropertiesOwner::AddCheckControl(unsigned captionId, int left, int top, int right, int bottom,
                                       int role) {
    if (CPropertyControl* c = AttachControl(kPropertyCheck, role, left, top, right, bottom))
        c->texts.push_back(Caption(captionId));
}

void IPropertiesOwner::AddRadioControl(unsigned captionId, int left, int top, int right, int bottom, int role,
                                       std::int32_t radioValue) {
    if (CPropertyControl* c = AttachControl(kPropertyRadio, role, left, top, right, bottom, radioValue))
        c->texts.push_back(Caption(captionId));
}

void IPropertiesOwner::AddEditControl(int left, int top, int right, int bottom, int role, bool hasSpin,
                                      std::int32_t spinMinimum, std::int32_t spinMaximum) {
    if (CPropertyControl* c = AttachControl(kPropertyEdit, role, left, top, right, bottom)) {
        c->hasSpin = hasSpin;
        c->spinMinimum = spinMinimum;
        c->spinMaximum = spinMaximum;
    }
}

void IPropertiesOwner::AddComboControl(const std::vector<unsigned>& entryIds, int left, int top, int right,
                                       int bottom, int role) {
    // An id without a string still adds an empty entry, so positions in the list keep matching
    // those in entryIds.
    if (CPropertyControl* c = AttachControl(kPropertyCombo, role, left, top, right, bottom))
        for (unsigned id : entryIds) c->texts.push_back(Caption(id));
}

void IPropertiesOwner::AddComboControlWithTexts(const std::vector<std::string>& entries, int left, int top,
                                                int right, int bottom, int role, bool sorted) {
    if (CPropertyControl* c = AttachControl(kPropertyCombo, role, left, top, right, bottom)) {
        c->texts = entries;
        c->sorted = sorted;
    }
}

void IPropertiesOwner::AddComboControlWithNumbers(const std::vector<std::string>& entries, int left, int top,
                                                  int right, int bottom, int role) {
    if (CPropertyControl* c = AttachControl(kPropertyCombo, role, left, top, right, bottom)) {
        c->texts = entries;
        c->numbers = true;
    }
}

// The id must be set before the profile lookup, since the profile name is made from it. Default
// and value are filled here but not the edit copy, and the same holds for the other Add functions
// with a value.
CPropertyItem_bool* IPropertiesOwner::AddBoolItem(std::int32_t id, bool persistent, bool defaultValue) {
    auto item = std::make_unique<CPropertyItem_bool>();
    item->SetId(id);
    item->SetPersistent(persistent);
    item->SetDefault(defaultValue ? 1 : 0);
    bool value = defaultValue;
    if (persistent)
        value = GetProfileInt(kSection, item->GetProfileName().c_str(), defaultValue ? 1 : 0) != 0;
    item->SetValue(value ? 1 : 0);
    return Register(std::move(item), id);
}

CPropertyItem_int* IPropertiesOwner::AddIntItem(std::int32_t id, bool persistent, std::int32_t defaultValue) {
    auto item = std::make_unique<CPropertyItem_int>();
    item->SetId(id);
    item->SetPersistent(persistent);
    item->SetDefault(defaultValue);
    // The conversion to signed restores negative numbers: -1 comes back from the profile as
    // 4294967295 and turns into -1 again.
    item->SetValue(persistent ? static_cast<std::int32_t>(
                                    GetProfileInt(kSection, item->GetProfileName().c_str(), defaultValue))
                              : defaultValue);
    return Register(std::move(item), id);
}

CPropertyItem_dword* IPropertiesOwner::AddDwordItem(std::int32_t id, bool persistent,
                                                    std::uint32_t defaultValue) {
    auto item = std::make_unique<CPropertyItem_dword>();
    item->SetId(id);
    item->SetPersistent(persistent);
    item->SetDefault(defaultValue);
    item->SetValue(
        persistent ? GetProfileInt(kSection, item->GetProfileName().c_str(), static_cast<int>(defaultValue))
                   : defaultValue);
    return Register(std::move(item), id);
}

CPropertyItem_double* IPropertiesOwner::AddDoubleItem(std::int32_t id, bool persistent, double defaultValue) {
    auto item = std::make_unique<CPropertyItem_double>();
    item->SetId(id);
    item->SetPersistent(persistent);
    item->SetDefault(defaultValue);
    double value = defaultValue;
    if (persistent) {
        // Stored as value × 100; read back as a signed number, so that a negative value survives.
        unsigned stored = GetProfileInt(kSection, item->GetProfileName().c_str(),
                                        CPropertyItem_double::ToStored(defaultValue));
        value = static_cast<std::int32_t>(stored) * 0.01;
    }
    item->SetValue(value);
    return Register(std::move(item), id);
}

CPropertyItem_string* IPropertiesOwner::AddStringItem(std::int32_t id, bool persistent,
                                                      const std::string& defaultValue) {
    auto item = std::make_unique<CPropertyItem_string>();
    item->SetId(id);
    item->SetPersistent(persistent);
    item->SetDefault(defaultValue);
    item->SetValue(persistent
                       ? GetProfileString(kSection, item->GetProfileName().c_str(), defaultValue.c_str())
                       : defaultValue);
    return Register(std::move(item), id);
}

CPropertyItem_font* IPropertiesOwner::AddFontItem(std::int32_t id, bool persistent,
                                                  const LOGFONT& defaultValue) {
    auto item = std::make_unique<CPropertyItem_font>();
    item->SetId(id);
    item->SetPersistent(persistent);
    item->SetDefault(defaultValue);
    // Starting from the default means that a missing or wrongly sized profile value leaves it in
    // place.
    LOGFONT value = defaultValue;
    if (persistent) {
        std::vector<std::uint8_t> bytes;
        // Only a value of exactly 60 bytes is a font; anything else counts as no value.
        if (GetProfileBinary(kSection, item->GetProfileName().c_str(), bytes) && bytes.size() == 60)
            ly::LogFontFromBytes(bytes.data(), bytes.size(), value);
    }
    item->SetValue(value);
    return Register(std::move(item), id);
}

CPropertyItem_command* IPropertiesOwner::AddCommandItem(std::int32_t id, std::uint32_t commandId) {
    auto item = std::make_unique<CPropertyItem_command>();
    item->SetCommandId(commandId);
    return Register(std::move(item), id);
}

namespace {

template <typename Item>
Item* FindTyped(const CPropertySet* set, std::int32_t id) {
    if (!set) return nullptr;
    CPropertyItem* item = set->Find(id);
    // The type code has to match before the cast below is valid. Asking for an id under the wrong
    // type gives the same result as an unknown id.
    if (!item || item->GetTypeCode() != Item::kTypeCode) return nullptr;
    return static_cast<Item*>(item);
}

// Tells two failures apart: withoutSet when the owner has no such set, missing when the set lacks
// the id or holds it under another type. For integers these are 0 and -1, so a stored -1 looks the
// same as a missing item.
template <typename Item, typename R>
R Get(const CPropertySet* set, std::int32_t id, R withoutSet, R missing) {
    if (!set) return withoutSet;
    auto* item = FindTyped<Item>(set, id);
    return item ? static_cast<R>(item->GetValue()) : missing;
}

template <typename Item, typename V>
void Set(CPropertySet* set, std::int32_t id, const V& value) {
    // The value is set before saving because SaveToProfile writes the item's current value.
    // Non-persistent items change in memory only, and the edit copy keeps its old content until
    // the next revert.
    if (auto* item = FindTyped<Item>(set, id)) {
        item->SetValue(value);
        if (item->IsPersistent()) item->SaveToProfile();
    }
}

}  // namespace

bool IPropertiesOwner::GetPreferenceBool(std::int32_t id) const {
    auto* item = FindTyped<CPropertyItem_bool>(m_preferences.get(), id);
    return item && item->IsTrue();
}

std::int32_t IPropertiesOwner::GetPreferenceInt(std::int32_t id) const {
    return Get<CPropertyItem_int, std::int32_t>(m_preferences.get(), id, 0, -1);
}

std::uint32_t IPropertiesOwner::GetPreferenceDword(std::int32_t id) const {
    return Get<CPropertyItem_dword, std::uint32_t>(m_preferences.get(), id, 0, 0);
}

double IPropertiesOwner::GetPreferenceDouble(std::int32_t id) const {
    return Get<CPropertyItem_double, double>(m_preferences.get(), id, 0.0, -1.0);
}

// An unknown id gives an all-zero LOGFONT, not the owner's default font.
LOGFONT IPropertiesOwner::GetPreferenceFont(std::int32_t id) const {
    auto* item = FindTyped<CPropertyItem_font>(m_preferences.get(), id);
    return item ? item->GetValue() : LOGFONT{};
}

// An unknown id yields the text "error", while an owner without a preference set yields an empty
// string.
std::string IPropertiesOwner::GetPreferenceString(std::int32_t id) const {
    return Get<CPropertyItem_string, std::string>(m_preferences.get(), id, std::string(),
                                                  std::string("error"));
}

bool IPropertiesOwner::GetSettingBool(std::int32_t id) const {
    auto* item = FindTyped<CPropertyItem_bool>(m_settings.get(), id);
    return item && item->IsTrue();
}

std::int32_t IPropertiesOwner::GetSettingInt(std::int32_t id) const {
    return Get<CPropertyItem_int, std::int32_t>(m_settings.get(), id, 0, -1);
}

std::uint32_t IPropertiesOwner::GetSettingDword(std::int32_t id) const {
    return Get<CPropertyItem_dword, std::uint32_t>(m_settings.get(), id, 0, 0);
}

std::string IPropertiesOwner::GetSettingString(std::int32_t id) const {
    return Get<CPropertyItem_string, std::string>(m_settings.get(), id, std::string(), std::string("error"));
}

void IPropertiesOwner::SetPreferenceBool(std::int32_t id, bool value) {
    Set<CPropertyItem_bool>(m_preferences.get(), id, std::uint8_t(value ? 1 : 0));
}

void IPropertiesOwner::SetPreferenceInt(std::int32_t id, std::int32_t value) {
    Set<CPropertyItem_int>(m_preferences.get(), id, value);
}

void IPropertiesOwner::SetPreferenceDword(std::int32_t id, std::uint32_t value) {
    Set<CPropertyItem_dword>(m_preferences.get(), id, value);
}

void IPropertiesOwner::SetSettingBool(std::int32_t id, bool value) {
    Set<CPropertyItem_bool>(m_settings.get(), id, std::uint8_t(value ? 1 : 0));
}

void IPropertiesOwner::SetSettingInt(std::int32_t id, std::int32_t value) {
    Set<CPropertyItem_int>(m_settings.get(), id, value);
}

void IPropertiesOwner::SetSettingDword(std::int32_t id, std::uint32_t value) {
    Set<CPropertyItem_dword>(m_settings.get(), id, value);
}

void IPropertiesOwner::SetSettingString(std::int32_t id, const std::string& value) {
    Set<CPropertyItem_string>(m_settings.get(), id, value);
}

// The default reaches the value by way of the edit copy, so the reset has to precede the commit;
// the other way round the old edit copy would become the value. The profile is not written here,
// so persistent items keep their stored values until they are saved.
void IPropertiesOwner::ResetToDefaults() {
    for (CPropertySet* set : {m_preferences.get(), m_settings.get()}) {
        if (!set) continue;
        for (auto& [id, item] : set->GetItems()) {
            item->ResetEditToDefault();
            item->CommitOrRevert(true);
        }
    }
}

// Nothing marks which set a block belongs to, and a set that does not exist writes no block. The
// reading owner must have the same sets, or the second set would take in the first one's block.
void IPropertiesOwner::WriteProperties(RecordWriter& writer) const {
    if (m_preferences) m_preferences->Write(writer);
    if (m_settings) m_settings->Write(writer);
}

// The first block has to be read up to its end mark for the second to start at the right place.
// After a read error the second set's loop does not start and its values stay unchanged.
void IPropertiesOwner::ReadProperties(RecordReader& reader) {
    if (m_preferences) m_preferences->Read(reader);
    if (m_settings) m_settings->Read(reader);
}
