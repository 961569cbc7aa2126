#pragma once
// The worker of the MusicXML export and the messages of the export dispatch.
#include "platform/wintypes.h"

class CProgressJob;

// Messages of the exports.
constexpr UINT kNiffPartsString = 24719;        // "This ENF contains %d score parts. ..."
constexpr UINT kMusicXmlPartsString = 24763;    // the same for MusicXML
constexpr UINT kFileNotWrittenString = 64800;   // the path
constexpr UINT kPartsNotWrittenString = 64801;  // parts not written, parts, the path

// Writes every score part of the document in ARGUMENT (a CLyrano4Doc) as MusicXML to the path in
// the job's second argument (a std::string), one step per part. Answers how many parts could not
// be written.
int ExportMusicXmlParts(CProgressJob* job, void* argument);
