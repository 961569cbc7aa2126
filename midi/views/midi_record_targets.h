#pragma once
// What a track view asks of its score document about recording: the one or two track views a
// recording goes into, whether it plays the virtual drum kit, and whether MIDI can record at all.
// The score document answers.
class CMidiPerTrackView;

class IMidiRecordTargets {
public:
    virtual ~IMidiRecordTargets() = default;

    virtual CMidiPerTrackView* GetRecordView() const = 0;
    virtual CMidiPerTrackView* GetSecondRecordView() const = 0;
    virtual bool IsDrumKitRecording() const = 0;
    // VIEW and SECOND become the targets (null: none), with the drum-kit flag.
    virtual void SetRecordTargets(CMidiPerTrackView* view, CMidiPerTrackView* second, bool drumKit) = 0;
    // A view that goes stops being a target.
    virtual void ForgetRecordView(CMidiPerTrackView* view) = 0;
    // The timer library is loaded and there is an output port.
    virtual bool CanRecordMidi() const = 0;
    // The timer library is loaded.
    virtual bool HasMidiLibrary() const = 0;
};
