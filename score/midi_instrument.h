#pragma once
// Instruments: the output settings (port, channel, program, transposition, pan, volume, mute
// and solo) through which MIDI events play, and the document's list of them.
//
// What is here is the data of both classes, their plain setters, the values they derive from a
// linked staff's instrument template, mute and solo, and the document's percussion instrument:
// what the score model stores with its staves and in the score record. The MIDI model builds on
// them: telling the port manager about program, transposition, pan and volume changes,
// validation and port assignment, loading values from track events, sending setups and the
// undoable instrument operations.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "score/midiobject.h"

class CMidi;
class CMidiInstrumentList;
class CStaff;

namespace ly {
class IScoreDocument;
}

class CMidiInstrument : public CMidiObject {
public:
    static constexpr std::uint8_t kNoProgram = 255;              // program override / current program: none
    static constexpr std::int32_t kTemplateTransposition = 100;  // transposition: the template's
    static constexpr std::int32_t kDefaultPan = 64;
    static constexpr std::int32_t kDefaultVolume = 100;

    CMidiInstrument() = default;
    CMidiInstrument(std::int32_t id, CMidiInstrumentList* list) : CMidiObject(id), list_(list) {}
    // A linked staff that still plays this instrument in its voice lets it go.
    ~CMidiInstrument() override;

    CMidiInstrumentList* GetList() const { return list_; }

    // ---------------------------------------------------------------- staff link
    // The linked staff (null for a free instrument), and its voice through VOICE when given.
    CStaff* GetStaff(int* voice = nullptr) const;
    int GetVoice() const { return voice_; }
    // Links the instrument to a voice of a staff (null: no staff); the staff records it too, and
    // the voice it leaves forgets it.
    void SetStaff(CStaff* staff, int voice);
    // The voice when a staff is linked, else the channel.
    int GetVoiceOrChannel() const { return staff_ ? voice_ : channel_; }

    // ---------------------------------------------------------------- stored values
    // Plain setters: they store the value and tell nobody.
    void SetChannel(int channel) { channel_ = std::uint8_t(channel); }
    void SetPort(std::int32_t port) { port_ = port; }
    void SetLocked(bool on) { lock_ = on; }
    void SetPercussion(bool on) { percussion_ = on; }
    // 255: the template's program.
    void SetProgramOverride(int program) { programOverride_ = std::uint8_t(program); }

    int GetChannel() const { return channel_; }
    std::int32_t GetPort() const { return port_; }
    bool IsLocked() const { return lock_; }
    bool GetPercussionFlag() const { return percussion_; }
    int GetProgramOverride() const { return programOverride_; }
    bool HasProgramOverride() const { return programOverride_ != kNoProgram; }
    int GetCurrentProgram() const { return currentProgram_; }
    // The transposition as stored (100: the template's).
    std::int32_t GetStoredTransposition() const { return transposition_; }
    bool HasOwnTransposition() const { return transposition_ != kTemplateTransposition; }
    std::int32_t GetPan() const { return pan_; }
    std::int32_t GetVolume() const { return volume_; }
    bool IsPanChanged() const { return panChanged_; }
    bool IsVolumeChanged() const { return volumeChanged_; }
    const std::string& GetOwnName() const { return name_; }

    // Program override, channel, port, stored transposition, lock and percussion flag, as
    // stored.
    void CopySettings(const CMidiInstrument& other);
    // True for null, else when channel and port are both equal.
    bool SameChannelAndPort(const CMidiInstrument* other) const;

    // ---------------------------------------------------------------- derived values
    // The override unless 255, else the linked staff template's program, else 0.
    int GetAssignedProgram() const;
    // The current program unless 255, else the assigned program.
    int GetEffectiveProgram() const;
    // The stored transposition unless 100, else the staff template's; 0 without a staff.
    std::int32_t GetTransposition() const;
    // With a linked staff the template's percussion switch, else the own flag.
    bool IsPercussion() const;
    // With a linked staff the staff's name, else the own name.
    std::string GetName() const;

    // ---------------------------------------------------------------- settings in force
    void SetCurrentProgram(int program) { currentProgram_ = std::uint8_t(program); }
    // With a linked staff a value equal to the template's transposition is stored as 100.
    void SetTransposition(std::int32_t semitones);
    // Store the value and mark it as set by the user.
    void SetPan(std::int32_t value);
    void SetVolume(std::int32_t value);
    // Store a value loaded from the events (not set by the user).
    void StorePan(std::int32_t value) {
        pan_ = value;
        panChanged_ = false;
    }
    void StoreVolume(std::int32_t value) {
        volume_ = value;
        volumeChanged_ = false;
    }
    // The voice index without a staff (a copy for the clipboard keeps it).
    void SetVoiceIndex(int voice) { voice_ = voice; }
    // Stores the own name; a linked staff whose name differs takes it too.
    void SetName(const std::string& name);

    // ---------------------------------------------------------------- mute and solo
    bool GetMuteFlag() const { return mute_; }
    // The list's solo instrument has this channel and port.
    bool IsSolo() const;
    // While the list has a solo instrument, every instrument not on its channel and port;
    // otherwise the mute flag.
    bool IsSilenced() const;
    // On: this becomes the list's solo instrument; off: clears it when it has this channel and
    // port. Nothing without a list.
    void SetSolo(bool on);
    // Stores the flag here and in every instrument of the list on the same channel and port.
    void SetMute(bool on);
    // The instrument plays: it is not silenced.
    bool IsEnabled() const { return !IsSilenced(); }

    // ---------------------------------------------------------------- use counts
    std::uint32_t GetUseCount() const { return useCount_; }
    std::uint32_t GetNoteCount() const { return noteCount_; }
    bool IsChangedMarked() const { return changedMark_; }
    void SetChangedMark(bool on);
    // A channel event gained or lost the instrument (a note counts in both counts); a count
    // that leaves or reaches 0 marks the instrument changed.
    void AddUse(bool note);
    void RemoveUse(bool note);

private:
    friend class CMidiInstrumentList;
    // The staff template of the linked voice, or null.
    const struct VoiceTemplate* GetTemplate() const;

    CMidiInstrumentList* list_ = nullptr;
    std::uint32_t useCount_ = 0;
    std::uint32_t noteCount_ = 0;
    bool changedMark_ = false;
    CStaff* staff_ = nullptr;
    std::int32_t voice_ = -1;
    std::uint8_t programOverride_ = kNoProgram;
    std::uint8_t currentProgram_ = kNoProgram;
    std::uint8_t channel_ = 0;
    std::int32_t port_ = 0;
    bool lock_ = false;
    bool percussion_ = false;
    std::int32_t transposition_ = kTemplateTransposition;
    std::int32_t pan_ = kDefaultPan;
    std::int32_t volume_ = kDefaultVolume;
    bool mute_ = false;
    bool panChanged_ = false;
    bool volumeChanged_ = false;
    std::string name_;
};

// The instruments of a score document (or of a free MIDI document such as the clipboard's).
// It owns its instruments.
class CMidiInstrumentList {
public:
    static constexpr unsigned kPercussionNameId = 63037;  // "Percussion"

    explicit CMidiInstrumentList(ly::IScoreDocument* document = nullptr) : document_(document) {}
    CMidiInstrumentList(const CMidiInstrumentList&) = delete;
    CMidiInstrumentList& operator=(const CMidiInstrumentList&) = delete;
    ~CMidiInstrumentList() { Clear(); }

    ly::IScoreDocument* GetDocument() const { return document_; }

    int GetCount() const { return int(instruments_.size()); }
    // The instrument at INDEX, or null outside the list.
    CMidiInstrument* GetAt(int index) const;
    const std::vector<CMidiInstrument*>& GetInstruments() const { return instruments_; }

    // A new member with the next id of the document's counter (null without a document).
    CMidiInstrument* CreateInstrument();
    // Takes ownership of a non-member: it joins the list, taking a new id from the document's
    // counter when it has none. Nothing for a member.
    void Add(CMidiInstrument* instrument);
    // Destroys a member and removes its entry; nothing for a non-member.
    void Remove(CMidiInstrument* instrument);
    // Hands a member back to the caller without destroying it; false for a non-member.
    bool Release(CMidiInstrument* instrument);
    bool Contains(const CMidiInstrument* instrument) const;
    CMidiInstrument* FindById(std::int32_t id) const;
    // The first member on CHANNEL, whatever its port.
    CMidiInstrument* FindByChannel(int channel) const;

    // The document's drum instrument, created on first use ("Percussion", percussion flag set,
    // program 0, transposition 0); null for a list without a document.
    CMidiInstrument* GetPercussionInstrument();
    CMidiInstrument* GetPercussionInstrumentIfAny() const { return percussion_; }

    CMidiInstrument* GetSoloInstrument() const { return solo_; }
    // Stores null or a member; anything else is ignored.
    void SetSoloInstrument(CMidiInstrument* instrument);

    // Sets the changed mark of every member.
    void MarkAll();
    // Clears the changed mark of every member; true when any was set. A list none of whose
    // members was marked since the last call answers without looking at them.
    bool TakeChangedMarks();
    // Puts the members in the order LESS gives (a stable sort).
    void SortMembers(bool (*less)(const CMidiInstrument*, const CMidiInstrument*));
    // The MIDI document of a list without a score document (set by its owner).
    CMidi* GetOwnMidi() const { return midi_; }
    void SetMidi(CMidi* midi) { midi_ = midi; }
    // Destroys every member.
    void Clear();

private:
    friend class CMidiInstrument;

    std::vector<CMidiInstrument*> instruments_;
    bool marked_ = false;  // a member may be marked (see TakeChangedMarks)
    CMidiInstrument* solo_ = nullptr;
    CMidiInstrument* percussion_ = nullptr;
    ly::IScoreDocument* document_ = nullptr;
    CMidi* midi_ = nullptr;
};
