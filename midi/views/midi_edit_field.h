#pragma once
// An edit of a MIDI dialog whose every change is checked: a refused text gives way to the last
// text let through, with the error beep and the whole text selected.
#include <string>

class CEdit;

class MidiEditField {
public:
    // The edit's text now.
    static std::string Text(const CEdit* edit);
    // Takes the text as let through and empties the edit's undo buffer.
    void Accept(CEdit* edit);
    // Puts the last text let through back, beeps and selects it all.
    void Refuse(CEdit* edit) const;
    // Shows TEXT and takes it as let through.
    void Show(CEdit* edit, const std::string& text);
    const std::string& Accepted() const { return m_accepted; }

private:
    std::string m_accepted;
};

// Non-empty, decimal digits only, and some digit other than '0'.
bool IsPositiveDigits(const std::string& text);
// The decimal digits TEXT starts with as a number, held at INT_MAX; 0 without any.
int LeadingNumber(const std::string& text);
