#pragma once
// One connected component of a bilevel image: its bounding box, its own image (shared between
// copies of the record) and its area; the text reader fills the recognition fields.
//
// A component's own image has the size of its box; the component's pixels are clear in it and
// every other pixel is set.
#include <map>
#include <memory>
#include <string>

class CImage;

class CComponentRecord {
public:
    // This record grown to cover OTHER too: the union box, a pixel of the new image being the
    // component's where it is the component's in either image; the areas add up.
    CComponentRecord& Merge(const CComponentRecord& other);
    // Replaces the image by IMAGE (taken over), its size becoming the record's; area -1.
    void SetImage(CImage* image);

    int Right() const { return left + width; }   // exclusive
    int Bottom() const { return top + height; }  // exclusive

    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::shared_ptr<CImage> image;
    int area = 0;
    int reserved[2] = {};
    // The text reader's result: candidates with their scores, the text read, a value.
    std::map<std::string, double> candidates;
    std::string text = "~";
    int value = 0;
};
