#pragma once
// The guitar-chord library: the program's list of chord records with their fret diagrams, read
// from the user's library file "Lyrano4.GCL", else from the shipped "chords.dat".
//
// File: "glib", version (4 bytes), count (4 bytes), then the records: 56 bytes each in version 3,
// 70 bytes each (the last 56 the record) in versions 0 to 2; numbers little-endian.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "score/guitar_chord_data.h"

class CGuitarChordChunk;

// Label order: root (natural, sharp, flat, then letter), quality in its long form, extension,
// alteration (ignoring letter case), bass; a missing record first. 0 for the same chord.
int CompareChordLabels(const CGuitarChunkData* a, const CGuitarChunkData* b);
// Diagram order: base fret, strings, lines, then the string entries; 0 for the same diagram.
int CompareChordDiagrams(const CGuitarChunkData& a, const CGuitarChunkData& b);

class CGuchLibrary {
public:
    static constexpr const char* kUserFile = "Lyrano4.GCL";
    static constexpr const char* kFactoryFile = "chords.dat";
    static constexpr std::uint32_t kVersion = 3;
    static constexpr std::size_t kHeaderSize = 12;
    static constexpr std::size_t kOldRecordSize = 70;
    static constexpr unsigned kCannotLoadString = 160;   // "Can't load resource"
    static constexpr unsigned kUnsupportedString = 161;  // not a library, or a newer one

    // The user's file, else the shipped one; message 160 when neither loads. The number of
    // records, or -1.
    int Load();
    // The shipped file only, with message 160 when it does not load.
    int LoadFactory();
    // One library file, replacing the records; -1 (records unchanged) when it cannot be read or
    // is shorter than its header, -1 with message 161 and the built-in library when it is not a
    // library of a version this program reads.
    int LoadFile(const std::string& path);
    // The same from the file's bytes.
    int LoadBytes(const std::uint8_t* data, std::size_t size);
    // The built-in library (none is built in: empty); its count.
    int LoadResource();

    int GetCount() const { return int(records_.size()); }
    const CGuitarChunkData& GetRecord(int index) const { return records_[std::size_t(index)]; }
    // Copies record INDEX into CHORD; INDEX, or -1 (CHORD unchanged) outside the library.
    int GetChord(int index, CGuitarChordChunk& chord) const;
    // The first index from START with the chord's label, or -1.
    int FindChord(const CGuitarChordChunk* chord, int start) const;
    // The first index with the chord's label and diagram, or -1.
    int FindSimilarChord(const CGuitarChordChunk* chord) const;
    int AddChord(const CGuitarChunkData& record);

private:
    std::vector<CGuitarChunkData> records_;
};
