#pragma once
// The settings store: typed values addressed by integer ids, with defaults, kept in the
// profile (program settings) or in the score file's settings block (document settings).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "operations/property_layout.h"
#include "platform/gdi.h"
#include "platform/logfont_bytes.h"
#include "platform/services.h"

class RecordReader;
class RecordWriter;

// One setting. The dialog works on the edit copy; Commit/Revert moves it to or from the value.
class CPropertyItem {
public:
    explicit CPropertyItem(char typeCode = 'u') : m_typeCode(typeCode) {}
    CPropertyItem(const CPropertyItem&) = delete;
    CPropertyItem& operator=(const CPropertyItem&) = delete;
    virtual ~CPropertyItem();

    // Writes the value to the profile.
    virtual void SaveToProfile() = 0;
    // Whether the value lives in the profile (read at registration, written on every change).
    bool IsPersistent() const { return m_bPersistent; }
    void SetPersistent(bool persistent) { m_bPersistent = persistent; }
    // Commit: value = edit copy; revert: edit copy = value.
    virtual void CommitOrRevert(bool commit) = 0;
    // Edit copy = default.
    virtual void ResetEditToDefault() = 0;
    // The item's entry of a settings block (after its id).
    virtual void Read(RecordReader& reader);
    virtual void Write(RecordWriter& writer) const;

    std::int32_t GetId() const { return m_id; }
    void SetId(std::int32_t id) { m_id = id; }
    char GetTypeCode() const { return m_typeCode; }
    CPropertyGroupPage* GetPage() const { return m_page; }
    void SetPage(CPropertyGroupPage* page) { m_page = page; }
    int GetMainControlKind() const { return m_mainControlKind; }
    void SetMainControlKind(int kind) { m_mainControlKind = kind; }

    // The profile value name: the id in lower-case hexadecimal.
    std::string GetProfileName() const;

    // The item's controls in the preferences dialog, in registration order.
    const std::vector<std::unique_ptr<CPropertyControl>>& GetControls() const { return m_controls; }
    CPropertyControl* AddControl(std::unique_ptr<CPropertyControl> control);

protected:
    std::vector<std::unique_ptr<CPropertyControl>> m_controls;
    CPropertyGroupPage* m_page = nullptr;
    bool m_bPersistent = false;
    std::int32_t m_id = 0;
    char m_typeCode;
    int m_mainControlKind = 0;
};

// An item with a value, an edit copy and a default.
template <typename Value, typename Edit, char Code>
class CPropertyValueItem : public CPropertyItem {
public:
    static constexpr char kTypeCode = Code;
    CPropertyValueItem() : CPropertyItem(Code) {}

    const Value& GetValue() const { return m_value; }
    void SetValue(const Value& v) { m_value = v; }
    const Edit& GetEdit() const { return m_edit; }
    void SetEdit(const Edit& e) { m_edit = e; }
    const Value& GetDefault() const { return m_default; }
    void SetDefault(const Value& d) { m_default = d; }

    void CommitOrRevert(bool commit) override {
        if (commit)
            m_value = static_cast<Value>(m_edit);
        else
            m_edit = static_cast<Edit>(m_value);
    }
    void ResetEditToDefault() override { m_edit = static_cast<Edit>(m_default); }

protected:
    Value m_value{};
    Edit m_edit{};
    Value m_default{};
};

class CPropertyItem_bool : public CPropertyValueItem<std::uint8_t, std::int32_t, 'b'> {
public:
    bool IsTrue() const { return m_value != 0; }
    void CommitOrRevert(bool commit) override;
    void SaveToProfile() override;
    void Read(RecordReader& reader) override;
    void Write(RecordWriter& writer) const override;
};

class CPropertyItem_int : public CPropertyValueItem<std::int32_t, std::int32_t, 'i'> {
public:
    void SaveToProfile() override;
    void Read(RecordReader& reader) override;
    void Write(RecordWriter& writer) const override;
};

class CPropertyItem_dword : public CPropertyValueItem<std::uint32_t, std::uint32_t, '2'> {
public:
    void SaveToProfile() override;
    void Read(RecordReader& reader) override;
    void Write(RecordWriter& writer) const override;
};

class CPropertyItem_double : public CPropertyValueItem<double, double, 'd'> {
public:
    void SaveToProfile() override;
    void Read(RecordReader& reader) override;
    void Write(RecordWriter& writer) const override;
    // The stored form: value × 100 truncated toward zero, a product within its binary error of a
    // whole number taken as that number.
    static std::int32_t ToStored(double value);
};

class CPropertyItem_string : public CPropertyValueItem<std::string, std::string, 's'> {
public:
    void SaveToProfile() override;
    void Read(RecordReader& reader) override;
    void Write(RecordWriter& writer) const override;
};

class CPropertyItem_font : public CPropertyValueItem<LOGFONT, LOGFONT, 'f'> {
public:
    void SaveToProfile() override;
    void Read(RecordReader& reader) override;
    void Write(RecordWriter& writer) const override;
};

// Places a button in the preferences dialog that sends its command id; it has no value.
class CPropertyItem_command : public CPropertyItem {
public:
    CPropertyItem_command() : CPropertyItem('c') {}
    std::uint32_t GetCommandId() const { return m_commandId; }
    void SetCommandId(std::uint32_t id) { m_commandId = id; }
    void SaveToProfile() override {}
    void CommitOrRevert(bool) override {}
    void ResetEditToDefault() override {}

private:
    std::uint32_t m_commandId = 0;
};

// A set of settings: items by id (ascending), and the title of the preferences dialog.
class CPropertySet {
public:
    using Items = std::map<std::int32_t, std::unique_ptr<CPropertyItem>>;

    CPropertySet();
    CPropertySet(const CPropertySet&) = delete;
    CPropertySet& operator=(const CPropertySet&) = delete;
    ~CPropertySet();

    const std::string& GetTitle() const { return m_title; }
    void SetTitle(std::string title) { m_title = std::move(title); }
    const Items& GetItems() const { return m_items; }
    CPropertyItem* Find(std::int32_t id) const;
    // The dialog's groups by the builder's group counter (registration order).
    const std::map<int, std::unique_ptr<CPropertyGroup>>& GetGroups() const { return m_groups; }
    CPropertyGroup* AddGroup(int key, std::unique_ptr<CPropertyGroup> group);

    // Adds ITEM under its id; an id already held keeps its first item and ITEM stays out of the
    // map (the set still owns it). Returns the item.
    CPropertyItem* Insert(std::unique_ptr<CPropertyItem> item);

    void CommitAll(bool commit);
    // Writes every item to the profile, also those that do not live in it (they are never read
    // back from it).
    void SaveAllToProfile();
    void ResetAllEditsToDefault();

    // The settings block: (id, entry) in ascending id order, ended by a 32-bit zero.
    void Write(RecordWriter& writer) const;
    void Read(RecordReader& reader);

private:
    std::string m_title;
    Items m_items;
    std::vector<std::unique_ptr<CPropertyItem>> m_unlisted;
    std::map<int, std::unique_ptr<CPropertyGroup>> m_groups;
};

// The registration cursor.
struct CPropertySetBuilder {
    CPropertySet* target = nullptr;
    CPropertyGroup* currentGroup = nullptr;
    int groupCounter = 0;
    CPropertyGroupPage* currentPage = nullptr;
    int pageCounter = 0;
    CPropertyItem* lastItem = nullptr;

    void PointAt(CPropertySet* set) { *this = CPropertySetBuilder{}, target = set; }
};

// An owner of settings: the application (program settings) and each score document (document
// settings). The preference set is the one the preferences dialog shows.
class IPropertiesOwner {
public:
    static constexpr const char* kProfileSection = "Settings";

    IPropertiesOwner();
    IPropertiesOwner(const IPropertiesOwner&) = delete;
    IPropertiesOwner& operator=(const IPropertiesOwner&) = delete;
    virtual ~IPropertiesOwner();

    // Registration. The Add functions return the item, or null when it was not registered (no
    // set, or id 0, which ends a settings block and is refused).
    void NewPreferenceSet();
    void NewSettingSet();
    void SetPreferenceTitle(std::string title);
    CPropertyItem_bool* AddBoolItem(std::int32_t id, bool persistent, bool defaultValue);
    CPropertyItem_int* AddIntItem(std::int32_t id, bool persistent, std::int32_t defaultValue);
    CPropertyItem_dword* AddDwordItem(std::int32_t id, bool persistent, std::uint32_t defaultValue);
    CPropertyItem_double* AddDoubleItem(std::int32_t id, bool persistent, double defaultValue);
    CPropertyItem_string* AddStringItem(std::int32_t id, bool persistent, const std::string& defaultValue);
    CPropertyItem_font* AddFontItem(std::int32_t id, bool persistent, const LOGFONT& defaultValue);
    CPropertyItem_command* AddCommandItem(std::int32_t id, std::uint32_t commandId);

    // Layout of the preferences dialog (operations/property_layout.h). A group becomes current;
    // a page goes into the current group and becomes current (an item registered afterwards
    // joins it). Control calls attach to the last registered item and do nothing without one.
    // ROLE kPropertyRoleMain makes the control the item's main control (control id = item id,
    // a radio button's item id + its value), kPropertyRoleCompanion its companion (item id +
    // 0x4000; not for radio buttons); any other role a plain control (id 0xFFFF, a static text
    // 0). Caption string ids are looked up when registered. Rectangles are left, top, right,
    // bottom in pixels.
    void AddGroup(unsigned captionId);
    void AddPage(unsigned captionId, int left, int top, int right, int bottom);
    void AddStaticControl(unsigned captionId, int left, int top, int right, int bottom, int role,
                          bool swatch = false, COLORREF swatchColour = 0);
    void AddControl(const std::string& caption, int left, int top, int right, int bottom, int role,
                    bool swatch = false, COLORREF swatchColour = 0);
    void AddButtonControl(unsigned captionId, int left, int top, int right, int bottom, int role);
    void AddCheckControl(unsigned captionId, int left, int top, int right, int bottom, int role);
    void AddRadioControl(unsigned captionId, int left, int top, int right, int bottom, int role,
                         std::int32_t radioValue);
    void AddEditControl(int left, int top, int right, int bottom, int role, bool hasSpin,
                        std::int32_t spinMinimum, std::int32_t spinMaximum);
    void AddComboControl(const std::vector<unsigned>& entryIds, int left, int top, int right, int bottom,
                         int role);
    void AddComboControlWithTexts(const std::vector<std::string>& entries, int left, int top, int right,
                                  int bottom, int role, bool sorted);
    // A drop-down list of numbers: its int item holds the number of the chosen entry, not its
    // position.
    void AddComboControlWithNumbers(const std::vector<std::string>& entries, int left, int top, int right,
                                    int bottom, int role);

    // Reading by id.
    bool GetPreferenceBool(std::int32_t id) const;
    std::int32_t GetPreferenceInt(std::int32_t id) const;
    std::uint32_t GetPreferenceDword(std::int32_t id) const;
    double GetPreferenceDouble(std::int32_t id) const;
    LOGFONT GetPreferenceFont(std::int32_t id) const;
    std::string GetPreferenceString(std::int32_t id) const;
    bool GetSettingBool(std::int32_t id) const;
    std::int32_t GetSettingInt(std::int32_t id) const;
    std::uint32_t GetSettingDword(std::int32_t id) const;
    std::string GetSettingString(std::int32_t id) const;

    // Writing by id: stores the value and writes it to the profile.
    void SetPreferenceBool(std::int32_t id, bool value);
    void SetPreferenceInt(std::int32_t id, std::int32_t value);
    void SetPreferenceDword(std::int32_t id, std::uint32_t value);
    void SetSettingBool(std::int32_t id, bool value);
    void SetSettingInt(std::int32_t id, std::int32_t value);
    void SetSettingDword(std::int32_t id, std::uint32_t value);
    void SetSettingString(std::int32_t id, const std::string& value);

    // Every item of both sets takes its default.
    void ResetToDefaults();
    // The preference set's block, then the second set's.
    void WriteProperties(RecordWriter& writer) const;
    void ReadProperties(RecordReader& reader);

    CPropertySet* GetPreferenceSet() const { return m_preferences.get(); }
    CPropertySet* GetSettingSet() const { return m_settings.get(); }
    CPropertySetBuilder& GetBuilder() { return m_builder; }
    const LOGFONT& GetDefaultFont() const { return m_font; }

private:
    template <typename Item>
    Item* Register(std::unique_ptr<Item> item, std::int32_t id);
    // Attaches a control of KIND with ROLE to the last item (nothing without one).
    CPropertyControl* AttachControl(int kind, int role, int left, int top, int right, int bottom,
                                    std::int32_t radioValue = 0);

    std::unique_ptr<CPropertySet> m_preferences;
    std::unique_ptr<CPropertySet> m_settings;
    CPropertySetBuilder m_builder;
    LOGFONT m_font{};
};

namespace ly {

// The application service of the program settings: the application's settings owner, or none
// (then readers use their built-in defaults).
struct ProgramSettingsService {
    using Value = const IPropertiesOwner*;
};

inline const IPropertiesOwner* GetProgramSettings() { return GetService<ProgramSettingsService>(); }

// A boolean preference, FALLBACK when it cannot be read.
inline bool PreferenceBoolOr(const IPropertiesOwner* settings, std::int32_t id, bool fallback) {
    const CPropertySet* set = settings ? settings->GetPreferenceSet() : nullptr;
    if (!set || !set->Find(id)) return fallback;
    return settings->GetPreferenceBool(id);
}
// An integer preference, FALLBACK when it cannot be read.
inline std::int32_t PreferenceIntOr(const IPropertiesOwner* settings, std::int32_t id,
                                    std::int32_t fallback) {
    const CPropertySet* set = settings ? settings->GetPreferenceSet() : nullptr;
    if (!set || !set->Find(id)) return fallback;
    return settings->GetPreferenceInt(id);
}
// An integer of the program's second set (the users' defaults of the symbols, among others),
// FALLBACK when it cannot be read.
inline std::int32_t ProgramSettingIntOr(std::int32_t id, std::int32_t fallback) {
    const IPropertiesOwner* settings = GetProgramSettings();
    const CPropertySet* set = settings ? settings->GetSettingSet() : nullptr;
    if (!set || !set->Find(id)) return fallback;
    return settings->GetSettingInt(id);
}
// A setting of the program's second set read as on or off: a check box's boolean, or an integer
// other than 0; FALLBACK when it cannot be read.
inline bool ProgramSettingBoolOr(std::int32_t id, bool fallback) {
    const IPropertiesOwner* settings = GetProgramSettings();
    const CPropertySet* set = settings ? settings->GetSettingSet() : nullptr;
    const CPropertyItem* item = set ? set->Find(id) : nullptr;
    if (const auto* b = dynamic_cast<const CPropertyItem_bool*>(item)) return b->IsTrue();
    if (const auto* i = dynamic_cast<const CPropertyItem_int*>(item)) return i->GetValue() != 0;
    return fallback;
}
// The same object for the few places that change a program setting (the installed owner is
// never a constant one).
inline IPropertiesOwner* GetWritableProgramSettings() {
    return const_cast<IPropertiesOwner*>(GetService<ProgramSettingsService>());
}
// A program preference stored when the program's settings know it (the setters pass over an
// unknown item).
inline void StoreProgramPreferenceInt(std::int32_t id, std::int32_t value) {
    if (IPropertiesOwner* program = GetWritableProgramSettings()) program->SetPreferenceInt(id, value);
}
inline void StoreProgramPreferenceBool(std::int32_t id, bool value) {
    if (IPropertiesOwner* program = GetWritableProgramSettings()) program->SetPreferenceBool(id, value);
}

}  // namespace ly
