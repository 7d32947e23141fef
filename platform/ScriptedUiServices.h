#pragma once

#include "platform/UiServices.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// UiServices for tests: answers questions and file dialogs from queues the
// test fills, records everything that would have been shown, and never
// blocks. With its queue empty a question gets the declining answer (No for
// AskYesNo, Cancel for AskOkCancel) and a file or folder dialog gets "" (the
// operator cancelled); such a record has `defaulted` set. The save dialog
// adds its default extension to a queued name without one and, when a file
// of that final name exists, asks "Confirm Save As" (a YesNo record, its
// text naming the final name) as the real dialog does. Opening a file and
// starting a program are recorded and succeed unless told otherwise.
class ScriptedUiServices : public UiServices {
public:
    enum class Kind {
        Message,
        YesNo,
        OkCancel,
        OpenFile,
        SaveFile,
        Folder,
        OpenForUser,
        StartProgram,
        Colour
    };

    struct Record {
        Kind kind = Kind::Message;
        std::string caption;           // or the program started
        std::string text;              // message text, folder or path given
        Icon icon = Icon::Information; // messages only
        int answer = 0;                // questions only
        std::string path;              // chosen by a file/folder dialog; opened
        std::vector<std::string> args; // StartProgram only
        bool defaulted = false;        // the queue was empty
    };

    // Answers for AskYesNo/AskOkCancel, taken in order.
    void QueueAnswer(int answer) { m_answers.push_back(answer); }
    // Paths for the file and folder dialogs, taken in order ("" = cancelled).
    void QueuePath(const std::string& path) { m_paths.push_back(path); }
    void SetOpenFileResult(bool ok) { m_openResult = ok; }
    void SetStartProgramResult(bool ok) { m_startResult = ok; }
    // Colours for the colour dialog, taken in order; with none queued the
    // operator cancels. The record's answer holds the colour offered.
    void QueueColour(uint32_t colour) { m_colours.push_back(colour); }

    const std::vector<Record>& Records() const { return m_records; }
    // The records of one kind, in order.
    std::vector<Record> RecordsOf(Kind kind) const;
    // How many answers and paths the test queued that were never asked for.
    size_t UnusedAnswers() const { return m_answers.size() + m_paths.size() + m_colours.size(); }
    void Clear();

    void ShowMessage(const std::string& caption, const std::string& text, Icon icon) override;
    int AskYesNo(const std::string& caption, const std::string& text) override;
    int AskOkCancel(const std::string& caption, const std::string& text) override;
    std::string GetOpenFileName(const std::string& caption, const std::string& folder,
                                const std::string& filter) override;
    std::string GetSaveFileName(const std::string& caption, const std::string& pathOrFolder,
                                const std::string& filter, const std::string& defaultExtension) override;
    std::string GetExistingFolder(const std::string& caption, const std::string& folder) override;
    bool OpenFileForUser(const std::string& path) override;
    bool StartProgram(const std::string& program, const std::vector<std::string>& args) override;
    bool ChooseColour(uint32_t& colour) override;

private:
    int Answer(Kind kind, const std::string& caption, const std::string& text, int declining);
    std::string Path(Kind kind, const std::string& caption, const std::string& given);

    std::deque<int> m_answers;
    std::deque<std::string> m_paths;
    std::deque<uint32_t> m_colours;
    std::vector<Record> m_records;
    bool m_openResult = true;
    bool m_startResult = true;
};

// A ScriptedUiServices that is Ui() for as long as it lives and then hands
// back whatever was there before.
class ScopedScriptedUi : public ScriptedUiServices {
public:
    ScopedScriptedUi() : m_previous(&Ui()) { SetUi(this); }
    ~ScopedScriptedUi() override { SetUi(m_previous); }
    ScopedScriptedUi(const ScopedScriptedUi&) = delete;
    ScopedScriptedUi& operator=(const ScopedScriptedUi&) = delete;

private:
    UiServices* m_previous;
};
