/*
 * Checks the order and ownership of a recognition job list: a group comes before its pages in one
 * flat list and also holds a member list of its own, while GetFirst and GetNext share one cursor
 * over the flat list.
 */
#include "recognition/recog_jobs.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A part named "Etude" with the three pages of one file.
std::unique_ptr<CRecogList> EtudeJobs() {
    auto jobs = std::make_unique<CRecogList>();
    auto* group = new CRecogItem("Etude", 0, jobs.get());
    auto members = std::make_unique<CRecogList>();
    // The constructor puts each item in the list it is given; these three are separate objects
    // from the pages added to jobs below.
    for (int page = 1; page <= 3; ++page) new CRecogItem("Etude.tif", page, members.get());
    group->SetMembers(std::move(members));
    for (int page = 1; page <= 3; ++page) new CRecogItem("Etude.tif", page, jobs.get());
    return jobs;
}

TEST(RecogJobs, GroupFirstThenItsPagesInOrder) {
    auto jobs = EtudeJobs();
    EXPECT_EQ(jobs->GetCount(), 4);
    CRecogItem* first = jobs->GetFirst();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsGroup());
    EXPECT_EQ(first->GetPath(), "Etude");
    ASSERT_NE(first->GetMembers(), nullptr);
    EXPECT_EQ(first->GetMembers()->GetCount(), 3);
    int page = 0;
    // GetFirst already moved past the group, so this walk starts at page 1.
    while (CRecogItem* item = jobs->GetNext()) {
        EXPECT_EQ(item->GetPage(), ++page);
        EXPECT_EQ(item->GetMembers(), nullptr);
    }
    EXPECT_EQ(page, 3);
    EXPECT_EQ(jobs->GetNext(), nullptr);
    jobs->ResetIteration();
    EXPECT_EQ(jobs->GetNext(), first);
}

TEST(RecogJobs, RemoveAllKeepsTheItemsAlive) {
    CRecogList list;
    EXPECT_EQ(list.GetFirst(), nullptr);
    // On the stack, so a RemoveAll that deleted it would be an invalid free.
    CRecogItem item("a.tif", 1);
    list.Add(&item);
    EXPECT_EQ(list.GetFirst(), &item);
    list.RemoveAll();  // the list frees nothing it gave up
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(item.GetPath(), "a.tif");
}

}  // namespace
