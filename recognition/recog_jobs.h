#pragma once
// The recognition job list: the page images to recognise, in page order, grouped into score
// parts. A group item (a score part) has a name as its path, page 0 and a list of its own page
// items; a page item has an image path and its 1-based page in that file. The first item of a
// job list is a group item; its name names the new document.
#include <list>
#include <memory>
#include <string>

#include "images/raster_image.h"

class CRecogList;

class CRecogItem {
public:
    // An item for PATH (a group's name) and PAGE (0 for a group item); appended to OWNER when
    // one is given.
    CRecogItem(std::string path, int page, CRecogList* owner = nullptr);
    ~CRecogItem();
    CRecogItem(const CRecogItem&) = delete;
    CRecogItem& operator=(const CRecogItem&) = delete;

    const std::string& GetPath() const { return path_; }
    int GetPage() const { return page_; }
    bool IsGroup() const { return page_ == 0; }
    // The member list of a group item (owned), or null.
    CRecogList* GetMembers() const { return members_.get(); }
    void SetMembers(std::unique_ptr<CRecogList> members);

    // The page's image (bilevel), read from the file the first time; null for a group item or
    // a page the file does not hold.
    const ly::RasterImage* LoadImage();
    // The image held now (null when not loaded or freed), for preparing it in place.
    ly::RasterImage* GetImage() const { return image_.get(); }
    // Frees the image; true when there was one. The item does not read its file again.
    bool ReleaseImage();
    // Hands the item the image of its page, read elsewhere (the item owns it).
    void SetImage(ly::RasterImage* image);

private:
    std::string path_;
    int page_;
    std::unique_ptr<CRecogList> members_;
    std::unique_ptr<ly::RasterImage, ly::ImageDeleter> image_;
    bool loaded_ = false;
};

// A list of job items with an iteration cursor. The list does not free what RemoveAll takes
// out; its destructor deletes the items it still holds.
class CRecogList {
public:
    CRecogList() = default;
    ~CRecogList();
    CRecogList(const CRecogList&) = delete;
    CRecogList& operator=(const CRecogList&) = delete;

    // Appends ITEM at the tail; the list owns it until RemoveAll.
    void Add(CRecogItem* item);
    // Empties the list without freeing the items.
    void RemoveAll();
    int GetCount() const { return static_cast<int>(items_.size()); }

    // The first item (null when empty); the iteration goes on from it.
    CRecogItem* GetFirst();
    // The next item of the iteration, null at the end.
    CRecogItem* GetNext();
    // True when GetNext has no item left to give.
    bool AtEnd() const { return next_ == items_.end(); }
    // Starts the iteration again: the following GetNext returns the first item.
    void ResetIteration();
    // Has every page item hold its image, each file read once.
    void LoadImages();

    // The largest page width and height over the pages, in inches (0 when none had a usable
    // resolution).
    double largestWidth = 0.0;
    double largestHeight = 0.0;

private:
    std::list<CRecogItem*> items_;
    std::list<CRecogItem*>::iterator next_ = items_.end();
};
