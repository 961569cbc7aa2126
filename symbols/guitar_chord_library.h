#pragma once
// The guitar-chord library: the program's list of chord records with their fret diagrams, read
// from the user's library file "Lyrano4.GCL", else from the shipped "chords.dat", else from the
// library built into the program.
//
// File: "glib", version (4 bytes), count (4 bytes), then the records: 56 bytes each in version 3,
// 70 bytes each (the last 56 the record) in versions 0 to 2; numbers little-endian.
//
// Built-in library (raw data 73): a count (4 bytes), then per record root, bass, the three texts
// each with its terminator, size byte, position byte and one 2-byte entry per string.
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
// Library order: the label, then the primary voicing first, then the diagram.
int CompareChordsForSort(const CGuitarChunkData& a, const CGuitarChunkData& b);

class CGuchLibrary {
public:
    static constexpr const char* kUserFile = "Lyrano4.GCL";
    static constexpr const char* kFactoryFile = "chords.dat";
    static constexpr std::uint32_t kVersion = 3;
    static constexpr std::size_t kHeaderSize = 12;
    static constexpr std::size_t kOldRecordSize = 70;
    static constexpr unsigned kCannotLoadString = 160;   // "Can't load resource"
    static constexpr unsigned kUnsupportedString = 161;  // not a library, or a newer one
    static constexpr unsigned kBuiltInResource = 73;
    // Bit of the position byte that marks the primary voicing of a chord.
    static constexpr std::uint8_t kPrimary = 0x80;

    // The user's file, else the shipped one; when neither loads, the built-in library and
    // message 160. The number of records read from a file, or -1.
    int Load();
    // The shipped file only; when it does not load, the built-in library and message 160.
    int LoadFactory();
    // One library file, replacing the records; -1 (records unchanged) when it cannot be read or
    // is shorter than its header, -1 with message 161 and the built-in library when it is not a
    // library of a version this program reads.
    int LoadFile(const std::string& path);
    // The same from the file's bytes.
    int LoadBytes(const std::uint8_t* data, std::size_t size);
    // The built-in library; its count.
    int LoadResource(unsigned id = kBuiltInResource);
    // The same from packed bytes (what arrives whole is kept).
    int LoadPacked(const std::uint8_t* data, std::size_t size);
    // Writes the library as a version-3 file. The old file stays when the write fails, and the
    // failure is shown to the user. Always 0.
    int SaveFile(const std::string& path) const;

    int GetCount() const { return int(records_.size()); }
    const CGuitarChunkData& GetRecord(int index) const { return records_[std::size_t(index)]; }
    // Copies record INDEX into CHORD; INDEX, or -1 (CHORD unchanged) outside the library.
    int GetChord(int index, CGuitarChordChunk& chord) const;
    // The first index from START with the chord's label, or -1.
    int FindChord(const CGuitarChordChunk* chord, int start) const;
    // The first index with the chord's label and diagram, or -1.
    int FindSimilarChord(const CGuitarChordChunk* chord) const;
    int AddChord(const CGuitarChunkData& record);
    // Overwrites record INDEX; INDEX, or -1 outside the library.
    int ReplaceChord(int index, const CGuitarChunkData& record);
    // Removes record INDEX, the later ones moving down; false outside the library.
    bool RemoveChord(int index);
    // The number of records with the label of record INDEX; INDEX becomes the rank of that record
    // among them (-1, and 0 records, outside the library).
    int CountSameLabel(int& index) const;
    // Record INDEX becomes the primary voicing of its label, the others with that label lose the
    // mark; how many records carry the label.
    int SetPrimary(int index);
    // Sorts the records in library order.
    void Sort();

private:
    std::vector<CGuitarChunkData> records_;
};
