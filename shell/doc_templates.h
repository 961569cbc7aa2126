#pragma once
// The program's document templates and the helpers that address them by a mask of bits in their
// registration order: 0x1 score page view, 0x2 MIDI overview, 0x4 piano roll, 0x8 event list,
// 0x10 karaoke, 0x20 page image.
#include <cstdint>

#include "platform/docview.h"

enum : std::uint32_t {
    TEMPLATE_SCORE = 0x1,
    TEMPLATE_MIDI_OVERVIEW = 0x2,
    TEMPLATE_PIANO_ROLL = 0x4,
    TEMPLATE_EVENT_LIST = 0x8,
    TEMPLATE_KARAOKE = 0x10,
    TEMPLATE_IMAGE = 0x20,
    TEMPLATE_MIDI_VIEWS = 0x1E,
};

// A template whose filter-extension string may hold several extensions separated by ";".
class CMultiExtDocTemplate : public CMultiDocTemplate {
    DECLARE_DYNAMIC(CMultiExtDocTemplate)
public:
    using CMultiDocTemplate::CMultiDocTemplate;

    // yesAlreadyOpen (MATCH set) when a document of this template is the file at PATH (the same
    // file, not a name that differs only in case); yesAttemptNative when the extension of the
    // file name (from its last dot, dot included) is one of the list's, ignoring case; else
    // yesAttemptForeign.
    Confidence MatchDocType(LPCTSTR path, CDocument*& match) override;
};

// The template of the score page view.
class CLyranoMultiDocTemplate : public CMultiExtDocTemplate {
    DECLARE_DYNAMIC(CLyranoMultiDocTemplate)
public:
    using CMultiExtDocTemplate::CMultiExtDocTemplate;
};

// The first template in registration order that knows PATH (already open or a listed
// extension); the first template when none does; null without templates.
CDocTemplate* FindTemplateForPath(LPCTSTR path);

// The number of documents of the templates whose bits are in MASK.
int CountDocumentsOfTemplates(std::uint32_t mask);

// The first template in registration order whose bit is in MASK, or null.
CDocTemplate* GetTemplateByMask(std::uint32_t mask);

// The bits of MASK that stand for the kind of the active view of the main frame's active child
// frame: 0x1 for the score page view, 0x1E for any MIDI view, 0x20 for the image view; 0 for
// no frame, no view or another view.
std::uint32_t IsActiveViewOfKind(std::uint32_t mask);

// UpdateAllViews (no sender) with HINT and HINT_OBJECT on every document of every template.
void UpdateAllDocumentsViews(LPARAM hint, CObject* hintObject);

// Marks every instrument of every score document changed, so that each is checked again
// against the MIDI ports.
void MarkAllScoreInstruments();
