/*
 * Answers user-interface requests without showing anything: each request becomes a Record in
 * m_records, and its reply comes from a queue or a preset result. Questions go through Answer and
 * file or folder dialogs through Path, so both question kinds share one queue and the three
 * dialogs another, used up in the order the calls come. Saving draws on both, since a taken name
 * raises a question between two paths. Replies must therefore be queued before the code that asks
 * for them runs.
 */
#include "platform/ScriptedUiServices.h"

#include "platform/ProposedPath.h"

namespace {
ScriptedUiServices::Record NewRecord(ScriptedUiServices::Kind kind, const std::string& caption,
                                     const std::string& text) {
    ScriptedUiServices::Record r;
    r.kind = kind;
    r.caption = caption;
    r.text = text;
    return r;
}
} // namespace

// The result is a copy, so later requests or Clear leave it as it is.
std::vector<ScriptedUiServices::Record> ScriptedUiServices::RecordsOf(Kind kind) const {
    std::vector<Record> out;
    for (const Record& r : m_records)
        if (r.kind == kind)
            out.push_back(r);
    return out;
}

// Drops unused replies and records alike; the results set for opening files and starting programs
// stay as they were.
void ScriptedUiServices::Clear() {
    m_answers.clear();
    m_paths.clear();
    m_colours.clear();
    m_records.clear();
}

void ScriptedUiServices::ShowMessage(const std::string& caption, const std::string& text, Icon icon) {
    Record r = NewRecord(Kind::Message, caption, text);
    r.icon = icon;
    m_records.push_back(std::move(r));
}

// The front answer is taken whatever its value, with no check that it suits the question.
int ScriptedUiServices::Answer(Kind kind, const std::string& caption, const std::string& text,
                               int declining) {
    Record r = NewRecord(kind, caption, text);
    r.icon = Icon::Question;
    if (m_answers.empty()) {
        r.answer = declining;
        r.defaulted = true;
    } else {
        r.answer = m_answers.front();
        m_answers.pop_front();
    }
    m_records.push_back(r);
    return r.answer;
}

// A queued "" also comes back as a cancel but leaves `defaulted` false, which tells it from an
// empty queue.
std::string ScriptedUiServices::Path(Kind kind, const std::string& caption, const std::string& given) {
    Record r = NewRecord(kind, caption, given);
    if (m_paths.empty()) {
        r.defaulted = true;
    } else {
        r.path = m_paths.front();
        m_paths.pop_front();
    }
    m_records.push_back(r);
    return r.path;
}

int ScriptedUiServices::AskYesNo(const std::string& caption, const std::string& text) {
    return Answer(Kind::YesNo, caption, text, No);
}

int ScriptedUiServices::AskOkCancel(const std::string& caption, const std::string& text) {
    return Answer(Kind::OkCancel, caption, text, Cancel);
}

std::string ScriptedUiServices::GetOpenFileName(const std::string& caption, const std::string& folder,
                                                const std::string&) {
    return Path(Kind::OpenFile, caption, folder);
}

std::string ScriptedUiServices::GetSaveFileName(const std::string& caption, const std::string& pathOrFolder,
                                                const std::string&, const std::string& defaultExtension) {
    // As the real dialog: the extension first, then the question about the
    // name that will be written; No goes back to the dialog (the next
    // queued path, or a cancel when none is left).
    std::string start = pathOrFolder;
    // Each turn uses up one queued path, so the loop ends at the latest when Path finds none and
    // gives "". With "a.txt" and "b.txt" queued, only a.txt existing and No answered, the records
    // are SaveFile, YesNo, SaveFile, and b.txt is returned.
    for (;;) {
        const std::string typed = Path(Kind::SaveFile, caption, start);
        if (typed.empty())
            return {};
        const std::string path = proposedpath::WithDefaultExtension(typed, defaultExtension);
        if (!proposedpath::NameTaken(path) ||
            Answer(Kind::YesNo, "Confirm Save As", proposedpath::ReplaceQuestion(path), No) == Yes)
            return path;
        start = path;
    }
}

std::string ScriptedUiServices::GetExistingFolder(const std::string& caption, const std::string& folder) {
    return Path(Kind::Folder, caption, folder);
}

bool ScriptedUiServices::OpenFileForUser(const std::string& path) {
    Record r = NewRecord(Kind::OpenForUser, {}, path);
    r.path = path;
    r.answer = m_openResult;
    m_records.push_back(std::move(r));
    return m_openResult;
}

bool ScriptedUiServices::StartProgram(const std::string& program, const std::vector<std::string>& args) {
    Record r = NewRecord(Kind::StartProgram, program, {});
    r.args = args;
    r.answer = m_startResult;
    m_records.push_back(std::move(r));
    return m_startResult;
}

bool ScriptedUiServices::ChooseColour(uint32_t& colour) {
    Record r = NewRecord(Kind::Colour, {}, {});
    // Stored before `colour` is overwritten; a value above INT_MAX shows as negative, 0xFFFFFFFF
    // as -1.
    r.answer = int(colour);
    r.defaulted = m_colours.empty();
    m_records.push_back(std::move(r));
    if (m_colours.empty())
        return false;
    colour = m_colours.front();
    m_colours.pop_front();
    return true;
}
