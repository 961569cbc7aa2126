#pragma once
// What the score model needs of the score document that owns it: the edit-side services
// (object-id counter, undo list, edit transaction) and what loading a score uses.
#include <cstdint>

#include "operations/document_seams.h"

class CDC;
class CMidiInstrumentList;
class IPropertiesOwner;

namespace ly {

class IScoreDocument : public IEditDocument {
public:
    ~IScoreDocument() override = default;
    // A device context of the window of the document's first view, for measuring texts; null
    // when the document has no view. Given back with ReleaseMeasureDC.
    virtual CDC* GetMeasureDC() { return nullptr; }
    virtual void ReleaseMeasureDC(CDC* dc) {}
    // The document's instrument list, or null.
    virtual CMidiInstrumentList* GetInstrumentList() { return nullptr; }
    // The document settings, or null: the score file's settings block is read into them.
    virtual IPropertiesOwner* GetSettingsOwner() { return nullptr; }
    // The document settings for reading (through GetPreference...), or null.
    virtual const IPropertiesOwner* GetDocumentSettings() { return GetSettingsOwner(); }
};

// A score document that only counts object ids: for private scores that keep no history.
class CountingScoreDocument : public IScoreDocument {
public:
    std::uint32_t counter = 0;
    std::uint32_t* GetIdCounter() override { return &counter; }
    IPathObject* GetEditScore() override { return nullptr; }
    IPathObject* GetEditMidi() override { return nullptr; }
    void MarkModified() override {}
    void OnUndoableAction() override {}
    CUndoList* GetUndoList() override { return nullptr; }
    CEditTransaction* GetEditTransaction() override { return nullptr; }
};

}  // namespace ly
