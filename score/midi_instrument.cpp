/*
 * Holds the playback settings of instruments and the list that owns them. An instrument can be
 * linked to a voice of a staff, with both sides recording the link; program, transposition and the
 * percussion switch then fall back on or come from the staff's template. Mute and solo work by
 * channel and port, so instruments sharing both act as one. Use counts and explicit marks set a
 * changed mark on the instrument and a summary flag on its list, which TakeChangedMarks reads and
 * resets. A member must leave its list through the list, which also drops its solo and percussion
 * pointers.
 */
#include "score/midi_instrument.h"

#include <algorithm>

#include "platform/cstring.h"
#include "score/scoredocument.h"
#include "score/staff.h"
#include "score/voicetable.h"

// ---------------------------------------------------------------- instrument

CMidiInstrument::~CMidiInstrument() {
    // The slot is emptied only while it still points here, since another instrument may have taken
    // the voice. The list is not told, so a member has to be destroyed through Remove or Clear or
    // its entry would dangle.
    if (staff_ && staff_->GetVoiceSlot(voice_) == this) staff_->SetVoiceInstrumentObject(voice_, nullptr);
    staff_ = nullptr;
    voice_ = -1;
    UnlinkScorePeer();
}

CStaff* CMidiInstrument::GetStaff(int* voice) const {
    if (voice) *voice = voice_;
    return staff_;
}

void CMidiInstrument::SetStaff(CStaff* staff, int voice) {
    if (staff == staff_ && voice == voice_) return;
    // The voice it leaves forgets it.
    if (staff_ && staff_->GetVoiceSlot(voice_) == this) staff_->SetVoiceInstrumentObject(voice_, nullptr);
    staff_ = staff;
    // Without a staff the voice is -1, whatever the caller passed.
    voice_ = staff ? voice : -1;
    if (staff) staff->SetVoiceInstrumentObject(voice, this);
}

// The target keeps its staff link, name, current program, pan, volume, mute flag and use counts,
// and no changed mark is set.
void CMidiInstrument::CopySettings(const CMidiInstrument& other) {
    programOverride_ = other.programOverride_;
    channel_ = other.channel_;
    port_ = other.port_;
    transposition_ = other.transposition_;
    lock_ = other.lock_;
    percussion_ = other.percussion_;
}

bool CMidiInstrument::SameChannelAndPort(const CMidiInstrument* other) const {
    return !other || (other->channel_ == channel_ && other->port_ == port_);
}

const VoiceTemplate* CMidiInstrument::GetTemplate() const { return staff_ ? staff_->GetTemplate() : nullptr; }

int CMidiInstrument::GetAssignedProgram() const {
    if (programOverride_ != kNoProgram) return programOverride_;
    if (const VoiceTemplate* entry = GetTemplate()) return entry->program & 0xFF;
    return 0;
}

int CMidiInstrument::GetEffectiveProgram() const {
    return currentProgram_ != kNoProgram ? currentProgram_ : GetAssignedProgram();
}

std::int32_t CMidiInstrument::GetTransposition() const {
    // 100 is the marker for the template's value, so it cannot serve as a transposition of its
    // own.
    if (transposition_ != kTemplateTransposition) return transposition_;
    if (const VoiceTemplate* entry = GetTemplate()) return entry->transpose;
    return 0;
}

bool CMidiInstrument::IsPercussion() const {
    if (staff_) {
        const VoiceTemplate* entry = GetTemplate();
        // A linked staff without a template counts as not percussion; the own flag is not
        // consulted.
        return entry && entry->isDrum != 0;
    }
    return percussion_;
}

std::string CMidiInstrument::GetName() const { return staff_ ? staff_->GetName() : name_; }

void CMidiInstrument::SetTransposition(std::int32_t semitones) {
    const VoiceTemplate* entry = GetTemplate();
    // Storing the marker keeps the instrument following its template. With a template at -12,
    // setting -12 stores 100 and GetTransposition still returns -12.
    transposition_ = entry && semitones == entry->transpose ? kTemplateTransposition : semitones;
}

void CMidiInstrument::SetPan(std::int32_t value) {
    pan_ = value;
    panChanged_ = true;
}

void CMidiInstrument::SetVolume(std::int32_t value) {
    volume_ = value;
    volumeChanged_ = true;
}

void CMidiInstrument::SetName(const std::string& name) {
    name_ = name;
    // The own name is kept even with a staff and comes back into use once the link is gone.
    if (staff_ && staff_->GetName() != name) staff_->StoreName(name);
}

bool CMidiInstrument::IsSolo() const {
    const CMidiInstrument* solo = list_ ? list_->GetSoloInstrument() : nullptr;
    return solo && solo->channel_ == channel_ && solo->port_ == port_;
}

bool CMidiInstrument::IsSilenced() const {
    // While a solo is set the mute flags are not looked at, so a muted solo instrument is still
    // heard.
    if (const CMidiInstrument* solo = list_ ? list_->GetSoloInstrument() : nullptr)
        return !(solo->channel_ == channel_ && solo->port_ == port_);
    return mute_;
}

void CMidiInstrument::SetSolo(bool on) {
    if (!list_) return;
    // Switching off also works from another instrument on the solo's channel and port, because
    // IsSolo compares those and not the object.
    if (on)
        list_->SetSoloInstrument(this);
    else if (IsSolo())
        list_->SetSoloInstrument(nullptr);
}

void CMidiInstrument::SetMute(bool on) {
    // Set here first so that an instrument without a list gets the flag as well.
    mute_ = on;
    if (!list_) return;
    for (CMidiInstrument* other : list_->GetInstruments())
        if (other->channel_ == channel_ && other->port_ == port_) other->mute_ = on;
}

// ---------------------------------------------------------------- list

CMidiInstrument* CMidiInstrumentList::GetAt(int index) const {
    return index >= 0 && index < GetCount() ? instruments_[std::size_t(index)] : nullptr;
}

CMidiInstrument* CMidiInstrumentList::CreateInstrument() {
    std::uint32_t* counter = document_ ? document_->GetIdCounter() : nullptr;
    // Without a counter there is no id to give, so nothing is created.
    if (!counter) return nullptr;
    auto* instrument = new CMidiInstrument(std::int32_t(++*counter), this);
    instruments_.push_back(instrument);
    return instrument;
}

bool CMidiInstrumentList::Contains(const CMidiInstrument* instrument) const {
    return std::find(instruments_.begin(), instruments_.end(), instrument) != instruments_.end();
}

void CMidiInstrumentList::Add(CMidiInstrument* instrument) {
    // A second entry for the same instrument would make Clear delete it twice. An instrument from
    // another list must be released there first, as Add does not take it out.
    if (!instrument || Contains(instrument)) return;
    instrument->list_ = this;
    // Passes an existing mark on to the list, otherwise TakeChangedMarks would return early and
    // miss it.
    if (instrument->changedMark_) marked_ = true;
    if (instrument->GetObjectId() == -1) {
        std::uint32_t* counter = document_ ? document_->GetIdCounter() : nullptr;
        if (counter) instrument->SetObjectId(std::int32_t(++*counter));
    }
    instruments_.push_back(instrument);
}

bool CMidiInstrumentList::Release(CMidiInstrument* instrument) {
    auto it = std::find(instruments_.begin(), instruments_.end(), instrument);
    if (it == instruments_.end()) return false;
    instruments_.erase(it);
    // Clears the list's other pointers to the instrument, which would dangle once the caller
    // deletes it. Its id and staff link stay.
    if (solo_ == instrument) solo_ = nullptr;
    if (percussion_ == instrument) percussion_ = nullptr;
    instrument->list_ = nullptr;
    return true;
}

void CMidiInstrumentList::Remove(CMidiInstrument* instrument) {
    if (Release(instrument)) delete instrument;
}

CMidiInstrument* CMidiInstrumentList::FindById(std::int32_t id) const {
    for (CMidiInstrument* instrument : instruments_)
        if (instrument->GetObjectId() == id) return instrument;
    return nullptr;
}

CMidiInstrument* CMidiInstrumentList::FindByChannel(int channel) const {
    for (CMidiInstrument* instrument : instruments_)
        if (instrument->GetChannel() == channel) return instrument;
    return nullptr;
}

CMidiInstrument* CMidiInstrumentList::GetPercussionInstrument() {
    if (percussion_) return percussion_;
    CMidiInstrument* instrument = CreateInstrument();
    if (!instrument) return nullptr;
    std::string name;
    ly::LoadString(kPercussionNameId, name);
    instrument->SetName(name);
    instrument->SetPercussion(true);
    // A real program 0, unlike 255, which would mean no override.
    instrument->SetProgramOverride(0);
    instrument->SetTransposition(0);
    percussion_ = instrument;
    return instrument;
}

void CMidiInstrumentList::SetSoloInstrument(CMidiInstrument* instrument) {
    if (!instrument || Contains(instrument)) solo_ = instrument;
}

void CMidiInstrumentList::MarkAll() {
    for (CMidiInstrument* instrument : instruments_) instrument->SetChangedMark(true);
}

bool CMidiInstrumentList::TakeChangedMarks() {
    // The shortcut holds only because each way of setting a mark, SetChangedMark and Add, raises
    // this flag too. It may be set with no mark left, so the members still decide the result.
    if (!marked_) return false;
    bool any = false;
    for (CMidiInstrument* instrument : instruments_) {
        any = any || instrument->changedMark_;
        instrument->changedMark_ = false;
    }
    marked_ = false;
    return any;
}

void CMidiInstrumentList::Clear() {
    std::vector<CMidiInstrument*> doomed;
    // The list is emptied and its pointers dropped before the first delete, so a destructor that
    // reaches back finds no half-destroyed members.
    doomed.swap(instruments_);
    solo_ = nullptr;
    percussion_ = nullptr;
    for (CMidiInstrument* instrument : doomed) {
        instrument->list_ = nullptr;
        delete instrument;
    }
}

// ---------------------------------------------------------------- use counts and order

void CMidiInstrument::SetChangedMark(bool on) {
    changedMark_ = on;
    if (on && list_) list_->marked_ = true;
}

void CMidiInstrument::AddUse(bool note) {
    // Only the step from 0 to 1 marks a change. A first note on an instrument already used by
    // other events marks it through the note count.
    if (useCount_++ == 0) SetChangedMark(true);
    if (note && noteCount_++ == 0) SetChangedMark(true);
}

void CMidiInstrument::RemoveUse(bool note) {
    // The test against 0 keeps the unsigned counts from wrapping when a removal has no matching
    // AddUse.
    if (useCount_ > 0 && --useCount_ == 0) SetChangedMark(true);
    if (note && noteCount_ > 0 && --noteCount_ == 0) SetChangedMark(true);
}

// LESS must be a strict ordering, false for equal members; those keep their present order.
void CMidiInstrumentList::SortMembers(bool (*less)(const CMidiInstrument*, const CMidiInstrument*)) {
    std::stable_sort(instruments_.begin(), instruments_.end(), less);
}
