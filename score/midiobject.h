#pragma once
// Base of every MIDI object (document, parts, columns, tracks, measures, events, instruments):
// the link to the score peer, an object id and the highlighted, selected and marked flags. It
// sits with the score because staves hold their voice instruments, which are MIDI objects.
#include <cstdint>

#include "operations/document_seams.h"
#include "score/scoreobject.h"

class CMidiObject : public CMidiSyncObject, public ly::IPathObject {
public:
    // An id of -1 means none was given; a MIDI document without a score document gives 0.
    explicit CMidiObject(std::int32_t id = -1) : id_(id) {}
    ~CMidiObject() override = default;

    virtual bool IsHighlighted() const { return highlighted_; }
    virtual void Highlight() { highlighted_ = true; }
    virtual void Unhighlight() { highlighted_ = false; }
    virtual bool IsSelected() const { return selected_; }
    virtual void Select() { selected_ = true; }
    virtual void Deselect() { selected_ = false; }
    virtual bool IsMarked() const { return marked_; }
    virtual void SetMarked(bool value) { marked_ = value; }
    // Marked := selected (both asked virtually); answers the marked flag.
    virtual bool MarkIfSelected() {
        SetMarked(IsSelected());
        return IsMarked();
    }

    std::int32_t GetObjectId() const { return id_; }
    void SetObjectId(std::int32_t id) { id_ = id; }

    // Id paths of the MIDI operations: the containers answer for their levels.
    ly::ObjectId GetPathId() const override { return static_cast<ly::ObjectId>(id_); }
    ly::IPathObject* FindPathChild(int level, ly::ObjectId id) override { return nullptr; }
    ly::IPathObject* GetPathOwner(int level) override { return nullptr; }

private:
    std::int32_t id_;
    bool highlighted_ = false;
    bool selected_ = false;
    bool marked_ = false;
};
