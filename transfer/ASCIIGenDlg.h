#pragma once

#include "datafiles/TimeLasHeader.h"
#include "platform/CTime.h"
#include "platform/DialogObject.h"
#include "toolmodel/TOOLS.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;
class OutputFile;
class TransferHost;

// "ASCII Generator": one opened .BIN file turned into a time-based LAS 2.0
// or text file of filtered channel values. File/Open hands it the open file;
// opening reads the header and the calibrations into the dialog's own tool
// string, and "Create ASCII" writes the data file. The reading and writing
// run without a window; the window only shows and asks.
class CASCIIGenDlg : public DialogObject {
public:
    // Control ids, as the message map knows them.
    enum Control : int {
        kProgress = 1000,
        kHours = 1038,
        kMinutes = 1039,
        kSeconds = 1040,
        kCreateAscii = 1048,
        kHeaderText = 1115,
        kNegative = 1154,
        kHurbCal = 1162,
        kNibrTempCal = 1163,
        kCalibrationsLabel = 1164,
        kFenqCal = 1165,
        kVornBCal = 1166,
        kLatitude = 1167,
        kVornCCal = 1168,
        kOverwriteConnectionTime = 1207,
    };

    static constexpr int kMaxItems = 100;
    static constexpr size_t kHeaderSize = 320;
    static constexpr uint8_t kVornMKind = 0x40;

    explicit CASCIIGenDlg(TransferHost& host);
    ~CASCIIGenDlg() override;

    // --- Set by File/Open before the dialog runs ---
    std::FILE* m_binFile = nullptr; // opened for reading and writing; the dialog closes it
    int m_binKind = 0;
    int m_binFormat = 0;
    std::string m_binTitle;
    std::string m_binPath;

    // --- What the opened file holds ---
    CTOOLS m_toolString;
    int m_vornMSerial = 0;
    int m_viduMSerial = 0;
    int m_tableSize = 0;
    std::string m_headerText;
    std::string m_outTitle;
    uint16_t m_initialDelay = 0;
    int64_t m_estimatedRecords = 0;
    std::array<uint8_t, 6> m_connectionTime{}; // hh mm ss dd MM yy
    int m_negativeOffset = 0;
    int m_textOutput = 0;
    std::array<int, kMaxItems> m_recordIds{};
    std::array<int, kMaxItems> m_recordLengths{};
    uint8_t m_recordCount = 0;
    int m_offsetHours = 0;
    int m_offsetMinutes = 0;
    double m_offsetSeconds = 0.0;
    // VORN-M files: where the item scan met the end item, and the samples
    // behind its header.
    bool m_endItemFound = false;
    uint64_t m_samplesOffset = 0;

    // --- What the window shows of the file ---
    bool m_calibrationsLabelShown = false;
    std::set<int> m_shownButtons;
    std::string m_vornCButtonText = "VORNC CAL";

    // --- The operator's side, replaceable in tests ---
    // Runs the channel selection over the string's channels; false on
    // Cancel. Default: the channel selection dialog.
    std::function<bool(const std::vector<std::string>& offered, const std::vector<std::string>& flags,
                       std::vector<std::string>& chosen)>
        m_chooseChannels;
    // The calibration dialogs, each run on the value in memory. The NIBR
    // reference comes back however its dialog closed; the others return
    // false on Cancel and change the value only on OK. Default: the real
    // dialogs.
    std::function<uint8_t(uint8_t reference)> m_runNibrDialog;
    std::function<bool(double& gain, int16_t& countOffset)> m_runFenqDialog;
    std::function<bool(float& latitude)> m_runLatitudeDialog;
    std::function<bool(CTime& when)> m_pickConnectionTime;
    // Where the .cal and .sct open dialogs start; follows the last file
    // taken.
    std::string m_calibrationsFolder;
    // The conversion's progress: position in bytes of the file.
    std::function<void(uint64_t position, uint64_t size)> m_onProgress;

    // The reading of the opened file. False when it was refused (ERROR 301
    // posted, the file closed): the dialog then ends.
    bool ReadBinFile();
    // The item list of a VORN-M file from 320; always 0.
    int ScanRecords();
    void BuildHeaderSummary();
    // The save dialog of the output file: the chosen path, empty on Cancel.
    std::string AskOutputPath(std::string defaultName, bool appendDate);
    // Starts the chosen file (it takes its name only once whole); notes its
    // layout, title and folder. False (ERROR 312 posted with the path) when
    // it cannot be created.
    bool OpenOutputFile(const std::string& path, OutputFile& out);
    // The offset fields held within their ranges, as each one does when it
    // loses the focus.
    void ClampHours();
    void ClampMinutes();
    void ClampSeconds();
    // The time offset in hours, negative with "Negative".
    double OffsetHours() const;
    // The "#Synchronization Time Offset" line, or empty without an offset.
    std::string OffsetLine() const;

    // "Create ASCII".
    void OnCreateAscii();
    void WriteVornMAscii();
    // "Exit": closes the file and ends the dialog.
    void OnCancel() override;
    // The empty OK action: Enter does nothing.
    void OnOK() override {}

    // "Overwrite Calibrations": each button puts the new value into the
    // tool string, then offers to write it into the opened file.
    void OnHurbCal();
    virtual void LoadPressureCalibration();
    void OnNibrTempCal();
    void OnFenqCal();
    void OnVornBCal();
    void OnVornCCal();
    void OnLatitude();
    void OnOverwriteConnectionTime();
    // The .sct loaders: the new block length in doubles, 0 on Cancel or an
    // unreadable table.
    virtual int16_t LoadVornBTable();
    virtual int16_t LoadVornCTable();
    virtual int16_t LoadVornMTable();
    void RecalibrateVornM();

    bool IsVornMFile() const { return m_binKind == kVornMKind; }

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void LoadControls() override;
    bool StoreControls() override;
    void OnDestroy() override;

private:
    bool ReadAt(uint64_t offset, uint8_t* out, size_t size) const;
    uint64_t BinFileSize() const;
    bool ReadToolStringFile();
    bool ReadVornMFile();
    bool Refuse();
    void CloseBinFile();
    std::string CommonSummaryLines() const;
    // Channel choice, filters, the output file and its heading; false when
    // the conversion stops before any row.
    bool PrepareOutput(const std::string& path, OutputFile& out);
    bool OpenOutput(const std::string& defaultName, bool appendDate, OutputFile& out);
    bool ChooseChannels();
    TimeFileHeading Heading() const;
    // The rows, then the file stored under its name; false (ERROR 312
    // posted, no file left) when any of it could not be written.
    bool WriteRows(OutputFile& out, uint64_t recordsOffset, uint64_t drop, bool headSearch,
                   uint64_t firstCounter, double t0Hours);
    void ReportCompletion(bool emptyRecordReport, uint64_t rows);
    // Posts ERROR 312 for a file not written whole; the progress goes back.
    void ReportNotWritten(const OutputFile& out);
    void ClearProgress();
    bool Ask(int code, unsigned stringId);
    // Posts the refusal of a write; false unless it was written.
    bool Written(int code, int result);
    // Opens a table or calibration file the operator picks; nullptr on
    // Cancel (path empty) or when it cannot be opened (the reason in
    // failure).
    std::FILE* OpenCalibrationFile(const std::string& filter, std::string& path, std::string& failure);
    int16_t LoadGyroTable(const std::string& filter, int openFailureCode, int refusalCode,
                          int32_t (CTOOLS::*reader)(std::FILE*));
    void WriteGyroTable(const std::vector<double>& block);

    TransferHost& m_host;
    uint64_t m_lastCounter = 0;

    QTextEdit* m_headerEdit = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLineEdit* m_hoursEdit = nullptr;
    QLineEdit* m_minutesEdit = nullptr;
    QLineEdit* m_secondsEdit = nullptr;
    QCheckBox* m_negativeBox = nullptr;
    std::vector<std::pair<int, QWidget*>> m_controls;
};
