#pragma once
// What stem records and beam lines reach through their owner (the page's localisation
// container): the page's run-length image and its page recogniser.
class CPageRecognizer;
class CRleImage;

class ILocOwner {
public:
    virtual const CRleImage& Image() const = 0;
    virtual const CPageRecognizer& Page() const = 0;

protected:
    ~ILocOwner() = default;
};
