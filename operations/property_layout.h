#pragma once
// How the preferences dialog shows a property set: groups (entries of the list at the left),
// pages (framed boxes of a group) and the controls attached to the items. Registered together
// with the settings through the owner's builder; the set owns the groups and pages, each item
// its controls.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"

class CPropertyItem;
class CPropertyGroup;

// Control kinds.
constexpr int kPropertyStatic = 1;
constexpr int kPropertyButton = 2;
constexpr int kPropertyCheck = 3;
constexpr int kPropertyRadio = 4;
constexpr int kPropertyEdit = 6;
constexpr int kPropertyCombo = 8;

// Roles of a registered control.
constexpr int kPropertyRoleMain = 1;
constexpr int kPropertyRoleCompanion = 2;

// One control of an item.
struct CPropertyControl {
    int kind = 0;
    bool hasSpin = false;         // edit box
    bool sorted = false;          // drop-down list
    bool numbers = false;         // drop-down list of an int item: the value is the number shown
    std::int32_t radioValue = 0;  // radio button: the value the item takes
    std::int32_t spinMinimum = 0;
    std::int32_t spinMaximum = 0;
    std::vector<std::string> texts;  // the caption, or the entries of a list
    RECT rect{};                     // pixels, relative to the page's box
    int controlId = 0;
    bool swatch = false;  // static text painted as a filled rectangle
    COLORREF swatchColour = 0;
    int groupIndex = -1;  // the group current at registration
};

// A framed box of a group.
class CPropertyGroupPage {
public:
    CPropertyGroupPage(CPropertyGroup* group, unsigned captionId, std::string caption, RECT rect)
        : group_(group), captionId_(captionId), caption_(std::move(caption)), rect_(rect) {}

    CPropertyGroup* GetGroup() const { return group_; }
    unsigned GetCaptionId() const { return captionId_; }
    const std::string& GetCaption() const { return caption_; }
    const RECT& GetRect() const { return rect_; }
    // The items registered while the page was current, by id (not owned).
    const std::map<std::int32_t, CPropertyItem*>& GetItems() const { return items_; }
    void AddItem(CPropertyItem* item);

private:
    CPropertyGroup* group_;
    unsigned captionId_;
    std::string caption_;
    RECT rect_;
    std::map<std::int32_t, CPropertyItem*> items_;
};

// One entry of the dialog's list.
class CPropertyGroup {
public:
    CPropertyGroup(unsigned captionId, std::string caption)
        : captionId_(captionId), caption_(std::move(caption)) {}

    unsigned GetCaptionId() const { return captionId_; }
    const std::string& GetCaption() const { return caption_; }
    // Pages by the builder's page counter, which runs on across groups.
    const std::map<int, std::unique_ptr<CPropertyGroupPage>>& GetPages() const { return pages_; }
    CPropertyGroupPage* AddPage(int key, std::unique_ptr<CPropertyGroupPage> page);

private:
    unsigned captionId_;
    std::string caption_;
    std::map<int, std::unique_ptr<CPropertyGroupPage>> pages_;
};
