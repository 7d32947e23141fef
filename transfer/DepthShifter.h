#pragma once

#include "platform/DialogObject.h"
#include "platform/OutputFile.h"
#include "platform/TextFile.h"
#include "platform/TextScanner.h"
#include "toolmodel/TOOLS.h"
#include "toolmodel/ToolManager.h"

#include <QPointer>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CMSFlexGrid;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TransferHost;

// Sensor Offset Shift: every channel column of a depth-based LAS file is
// moved by how far its sensor sits from the tool string's depth reference,
// and every depth by a general shift, into a corrected copy of the file.
//
// The relative depths come from the ToolString Manager's tool positions and
// each channel's sensor offset inside its module; the operator edits them in
// a grid, re-references them to one channel, or switches the correction off.
// Standalone (Data/Sensor Offset Shift) the dialog reads a file and writes
// "<name>_Corr.LAS"; embedded in the data collection, the merge fills the
// file fields itself and calls the writer with the depths the dialog left.
//
// The file, the table and the writer work without a window: the window only
// shows the table (the grid's column 2 is m_depthTexts) and hands the
// operator's actions to the handlers.
class CDepthShifter : public DialogObject {
public:
    static constexpr int kMaxChannels = 30;
    static constexpr int kMaxLasToolTypes = 7;
    // Relative depths the operator may type, metres either way.
    static constexpr float kMaxRelativeDepth = 50.0f;
    // The corrected file holds the input's rows plus the spread of the
    // shifts; 50 m at a millimetre step is well inside this.
    static constexpr int kMaxShiftRows = 100000;

    // One channel column of the file after the depth column.
    struct Channel {
        std::string name;
        // Characters from the end of the previous column's name to the end of
        // this one, never less than the NULL text and a blank.
        int width = 0;
        // The descriptor the name matched, -1 / -1 when none.
        int toolType = -1;
        int channel = -1;
        float relativeDepth = 0.0f; // file unit
        float sensorOffset = 0.0f;  // metres
        int shiftRows = 0;
    };

    explicit CDepthShifter(TransferHost& host);

    // --- The file (a depth LAS) ---
    // Reads the fields below from m_lasFile; 0 when the file is usable, 1
    // otherwise (602, 603, 604 posted where they apply).
    int ReadLasFile();
    // Asks for the output ("<name less its last four characters>_Corr.LAS"
    // in the output folder) and opens it into m_outputFile; false when
    // cancelled or not opened (606 posted).
    bool OpenCorrectedLasFile(const std::string& filter);
    // Standalone: asks for the output, takes the grid's depths, writes the
    // corrected file with its verification code and shows 601; the file
    // takes its name only whole, so an earlier file of that name stays as it
    // was until then. Embedded: the caller has opened m_outputFile (path in
    // m_outputPath) and set m_gridDepths and the number layout; the file is
    // left open for the caller to store with its verification code
    // (FinishCertified at m_verificationLineOffset). A write that fails posts
    // 606 with the file and the reason, and leaves nothing new.
    // True when the file was written.
    bool OnGenerateCorrectedLas();

    // --- The table ---
    // The ToolString Manager reads the catalogue of the program folder.
    void UseProgramFolder();
    // Sensor offsets from the ToolString Manager's channel list.
    void ApplyChannelOffsets();
    // Relative depths from the manager's tool positions and the offsets.
    void ComputeRelativeDepths();
    // What opening the dialog does to the table: offsets, depths and texts.
    void PrepareTable();
    // A click on the name of channel row (1-based): that channel becomes the
    // depth reference of every row's text.
    void RebaseOn(int row);
    // The edited text of row's relative depth, by the rules of the cell
    // editor; false when refused as out of range (605 posted).
    bool CommitCellText(int row, const std::string& text);
    // The texts of column 2 into m_gridDepths.
    void TakeGridDepths();
    // The general offset text as "%0.2f", "0.00" when it is no number.
    void NormaliseGeneralOffset();

    // --- Handlers of the window ---
    void OnGridClick();
    void OnCellEditKillFocus();
    void OnGeneralOffsetKillFocus();
    void OnChannelOffsetCorrection();
    void OnToolStringDefinition();
    // Enter: only while the cell editor shows; it ends that edit and opens
    // the next row's. The dialog stays open.
    void OnOK() override;
    // Exit (OK when embedded): the grid's depths are taken, the dialog ends.
    void OnCancel() override;

    // --- Members ---
    std::string m_generalOffsetText = "0";
    int m_channelOffsetCorrection = 1;
    TextScanner m_lasFile;
    std::string m_lasPath;
    int64_t m_dataStart = 0;
    float m_depthStep = 0.0f;
    float m_firstDepth = 0.0f;
    int m_depthColumnWidth = 0;
    std::string m_nullText;
    int m_depthDecimals = 0;
    int m_nullLength = 0;
    std::string m_depthFormat;
    // The file's decimal separator, from its first data line with one; the
    // numbers the writer adds use it too.
    char m_decimal = '.';
    CTOOLS m_tools;
    // Distinct tool types whose channels occur in the file, in column order.
    std::vector<int> m_lasToolTypes;
    std::vector<Channel> m_channels;
    float m_unitFactor = 1.0f;
    CToolManager m_toolManager;
    uint8_t m_standalone = 0;
    OutputFile m_outputFile;
    std::string m_outputPath;
    // The relative depths as taken back from the grid.
    std::vector<double> m_gridDepths;
    // Column 2 of grid rows 1.. (the relative depth texts).
    std::vector<std::string> m_depthTexts;
    std::string m_depthStepText;
    std::string m_unitText;
    int64_t m_verificationLineOffset = 0;

    // Window parts (null while the window is closed).
    CMSFlexGrid* Grid() const;
    QLineEdit* CellEditor() const;

protected:
    void BuildWindow(QDialog& window) override;
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    struct ColumnLines;
    // The names and units lines after "#WELL DATA" (and a verification
    // line); false when the file has no such lines.
    bool ParseColumnLines(ColumnLines& lines);
    bool WriteCorrected(OutputFile& out);
    // 606 with the file and the system's reason.
    void ReportNotWritten();
    void OpenCellEditor();
    void ShowTable();
    void ShowEnableState();

    TransferHost& m_host;
    QPointer<CMSFlexGrid> m_grid;
    QPointer<QLineEdit> m_cellEditor;
    QPointer<QLineEdit> m_generalOffsetEdit;
    QPointer<QCheckBox> m_correctionCheck;
    QPointer<QLabel> m_depthsLabel;
    QPointer<QPushButton> m_toolStringButton;
    QPointer<QObject> m_editWatcher;
    int m_editRow = 0;
    bool m_committing = false;
    // Cell (0, 0) in twips and the screen's pixels per inch.
    int m_cellLeft = 0;
    int m_cellTop = 0;
    int m_pixelsX = 96;
    int m_pixelsY = 96;
};
