// The layout of the preferences dialog registered with the settings: groups, pages, controls.
#include <gtest/gtest.h>

#include "operations/properties.h"
#include "platform/profile.h"

namespace property_layout_test {

struct Owner : IPropertiesOwner {};

// These ids stand for caption texts: the checks below read kYes back as "Yes", kNo as "No" and kOk
// as "OK".
constexpr unsigned kYes = 24601, kNo = 24602, kOk = 24604;

TEST(PropertyLayout, GroupsAndPagesInRegistrationOrder) {
    ly::ScopedMemoryProfile profile;
    Owner o;
    o.NewPreferenceSet();
    // A page goes to the group added last and an item to the page added last, so the order of
    // these calls alone builds the tree.
    o.AddGroup(kYes);
    o.AddPage(kNo, 0, 0, 200, 80);
    o.AddBoolItem(101, false, true);
    o.AddIntItem(102, false, 3);
    o.AddPage(kOk, 0, 90, 200, 160);
    o.AddIntItem(103, false, 0);
    o.AddGroup(kNo);
    o.AddPage(kYes, 5, 5, 50, 50);
    o.AddBoolItem(104, false, false);

    const auto& groups = o.GetPreferenceSet()->GetGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups.at(0)->GetCaption(), "Yes");
    EXPECT_EQ(groups.at(1)->GetCaptionId(), kNo);
    // The page counter runs on across groups.
    const auto& first = groups.at(0)->GetPages();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first.at(0)->GetCaption(), "No");
    EXPECT_EQ(first.at(0)->GetRect().right, 200);
    EXPECT_EQ(first.at(0)->GetItems().size(), 2u);
    EXPECT_EQ(first.at(1)->GetItems().count(103), 1u);
    // Pages are looked up by number. The first group took 0 and 1, so the only page of the second
    // group sits under 2, not 0.
    ASSERT_EQ(groups.at(1)->GetPages().count(2), 1u);
    CPropertyGroupPage* page = groups.at(1)->GetPages().at(2).get();
    EXPECT_EQ(page->GetGroup(), groups.at(1).get());
    EXPECT_EQ(o.GetPreferenceSet()->Find(104)->GetPage(), page);
}

TEST(PropertyLayout, ControlIdsByRole) {
    ly::ScopedMemoryProfile profile;
    Owner o;
    o.NewSettingSet();
    o.AddGroup(kYes);
    o.AddPage(kNo, 0, 0, 100, 100);
    // The controls below attach to this last added item, and its id 0x200 is the base of their
    // ids.
    CPropertyItem* item = o.AddIntItem(0x200, false, 0);
    o.AddStaticControl(kOk, 1, 2, 3, 4, 0);  // plain static text
    o.AddControl("Channel  1", 1, 2, 3, 4, kPropertyRoleCompanion, true, RGB(1, 2, 3));
    o.AddRadioControl(kYes, 0, 0, 10, 10, kPropertyRoleMain, 0);
    // A main radio button gets the item id plus its value, here 0x200 + 2 = 0x202, which keeps the
    // buttons of one item apart.
    o.AddRadioControl(kNo, 0, 10, 10, 20, kPropertyRoleMain, 2);
    o.AddRadioControl(kNo, 0, 10, 10, 20, kPropertyRoleCompanion, 3);  // no companion radio
    o.AddEditControl(0, 0, 40, 12, kPropertyRoleMain, true, 1, 32);
    o.AddButtonControl(kOk, 0, 0, 40, 12, 7);
    o.AddComboControl({kYes, kNo}, 0, 0, 60, 80, kPropertyRoleMain);
    o.AddComboControlWithTexts({"b", "a"}, 0, 0, 60, 80, 0, true);

    const auto& c = item->GetControls();
    ASSERT_EQ(c.size(), 9u);
    struct Want {
        int kind, id;
    };
    // The rows follow the order of the Add calls. A companion static gets 0x200 + 0x4000 = 0x4200,
    // the main edit and combo keep 0x200, and the button and the combo added with role 0 get
    // 0xFFFF.
    const Want want[] = {
        {kPropertyStatic, 0},      {kPropertyStatic, 0x4200}, {kPropertyRadio, 0x200},
        {kPropertyRadio, 0x202},   {kPropertyRadio, 0xFFFF},  {kPropertyEdit, 0x200},
        {kPropertyButton, 0xFFFF}, {kPropertyCombo, 0x200},   {kPropertyCombo, 0xFFFF},
    };
    for (size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i]->kind, want[i].kind) << i;
        EXPECT_EQ(c[i]->controlId, want[i].id) << i;
        EXPECT_EQ(c[i]->groupIndex, 0) << i;
    }
    EXPECT_EQ(c[0]->texts, std::vector<std::string>{"OK"});
    EXPECT_TRUE(c[1]->swatch);
    EXPECT_EQ(c[1]->swatchColour, RGB(1, 2, 3));
    EXPECT_EQ(c[3]->radioValue, 2);
    EXPECT_TRUE(c[5]->hasSpin);
    EXPECT_EQ(c[5]->spinMaximum, 32);
    EXPECT_EQ(c[7]->texts, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_FALSE(c[7]->sorted);
    EXPECT_TRUE(c[8]->sorted);
    EXPECT_EQ(c[5]->rect.right, 40);
    // The last main control sets the item's main control kind.
    EXPECT_EQ(item->GetMainControlKind(), kPropertyCombo);
}

// A call whose parent is missing does nothing. The steps go from no set, to no item, to no group.
TEST(PropertyLayout, ControlsWithoutAnItemAttachToNothing) {
    Owner o;
    o.AddGroup(kYes);  // no set: nothing
    o.NewPreferenceSet();
    o.AddCheckControl(kYes, 0, 0, 1, 1, kPropertyRoleMain);  // no item yet
    EXPECT_TRUE(o.GetPreferenceSet()->GetGroups().empty());
    o.AddBoolItem(0, false, true);  // id 0 is refused: there is no last item
    o.AddCheckControl(kYes, 0, 0, 1, 1, kPropertyRoleMain);
    o.AddPage(kNo, 0, 0, 1, 1);  // no group: no page
    CPropertyItem* item = o.AddBoolItem(5, false, true);
    o.AddCheckControl(kYes, 0, 0, 1, 1, kPropertyRoleMain);
    // The two earlier check controls were dropped, not saved up for this item, so only the last
    // one is here. With no group to belong to, it carries group index -1.
    ASSERT_EQ(item->GetControls().size(), 1u);
    EXPECT_EQ(item->GetControls()[0]->groupIndex, -1);
    EXPECT_EQ(item->GetPage(), nullptr);
}

}  // namespace property_layout_test
