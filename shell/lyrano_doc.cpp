#include "shell/lyrano_doc.h"

#include <algorithm>
#include <cctype>

#include "midi/model/midi.h"
#include "operations/edit_transaction.h"
#include "platform/interaction.h"
#include "records/recordstream.h"
#include "score/midi_instrument.h"
#include "score/score.h"
#include "shell/lyrano_app.h"

IMPLEMENT_DYNCREATE(CLyrano4Doc, CDocument)

std::string LowerExtension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? path : path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

CLyrano4Doc::CLyrano4Doc() {
    RegisterDocumentPreferences();
    NewSettingSet();
    m_undoList.SetOwner(this);
    m_autosave.SetDocument(this);
    ResetRecording();
}

CLyrano4Doc::~CLyrano4Doc() {
    if (m_pMidi && m_pScore) m_pMidi->SetScore(nullptr);
    m_pScore.reset();
    m_pMidi.reset();
    m_pTransaction.reset();
    if (m_pInstruments) m_pInstruments->Clear();
    m_pInstruments.reset();
    m_autosave.DeleteFile();
}

bool CLyrano4Doc::IsBusy() const { return m_bBusy || (g_pApp && g_pApp->m_bStructureBusy); }

bool CLyrano4Doc::HasOwnScore() { return m_pScore && m_pScore->GetDocument() == this; }

bool CLyrano4Doc::HasOwnMidi() const { return m_pMidi && m_pMidi->GetDocument() == this; }

ly::IPathObject* CLyrano4Doc::GetEditScore() { return m_pScore.get(); }
ly::IPathObject* CLyrano4Doc::GetEditMidi() { return m_pMidi.get(); }

void CLyrano4Doc::ResetRecording() {
    m_pRecordView = m_pSecondRecordView = nullptr;
    m_nSplitKey = 0;
    m_bDrumKitRecording = m_bStepTimeRecording = m_bNewTrackRecording = 0;
}

void CLyrano4Doc::CreateInstruments() { m_pInstruments = std::make_unique<CMidiInstrumentList>(this); }

void CLyrano4Doc::CreateTransaction() {
    m_pTransaction = std::make_unique<CEditTransaction>(this, &m_undoList, &m_nIdCounter);
}

void CLyrano4Doc::CreateLinkedMidi() {
    m_pMidi = std::make_unique<CMidi>();
    m_pMidi->SetDocument(this);
    m_pMidi->SetScore(m_pScore.get());
    ResetRecording();
}

bool CLyrano4Doc::WriteScoreFile(const std::string& path) {
    if (!m_pScore) return false;
    RecordWriter writer(path);
    m_pScore->Save(writer);
    return writer.WriteFile();
}

CDC* CLyrano4Doc::GetMeasureDC() { return nullptr; }
void CLyrano4Doc::ReleaseMeasureDC(CDC*) {}
void CLyrano4Doc::UpdateMidiViews(CView*, int, CObject*) {}
void CLyrano4Doc::UpdateMidiViews(int, CHint*) {}

BOOL CLyrano4Doc::OnNewDocument() { return FALSE; }
BOOL CLyrano4Doc::OnOpenDocument(LPCTSTR) { return FALSE; }
BOOL CLyrano4Doc::OnSaveDocument(LPCTSTR) { return FALSE; }
void CLyrano4Doc::OnCloseDocument() { CDocument::OnCloseDocument(); }
void CLyrano4Doc::OnChangedViewList() { CDocument::OnChangedViewList(); }
void CLyrano4Doc::OnFileSave() {}
void CLyrano4Doc::OnFileSaveAs() {}
BOOL CLyrano4Doc::CreateFromScoreCopy(CLyrano4Doc*, CPart*) { return FALSE; }
BOOL CLyrano4Doc::OpenRecoveredFile() { return FALSE; }
BOOL CLyrano4Doc::ReadMidiFile(const std::string&) { return FALSE; }
BOOL CLyrano4Doc::ReadScoreFile(const std::string&, bool) { return FALSE; }
