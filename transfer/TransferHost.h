#pragma once

#include "datafiles/BinFile.h"
#include "transfer/JobHeaderHost.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct JobHeader;
class CKestrin;
class CTOOLS;
struct DataFileRecord;
class Clock;
class LinkSenders;
class Port;
class RecordDecoder;

// What the transfer code needs of the application that owns the link, the
// tool string and the settings. transfer/ reaches the application only
// through this; the application implements it, tests fake it.
class TransferHost : public JobHeaderHost {
public:
    virtual ~TransferHost() = default;

    // The messages, the data folder and the job header's values come
    // through the job header's host.
    virtual Clock& GetClock() = 0;

    // The open link and the framed senders over it.
    virtual Port& LinkPort() = 0;
    virtual LinkSenders& Senders() = 0;
    // The interface mode of the last tool connection (1 DALK-B, 2 DALK-C,
    // 3 VORN-M) and the kind of the open box (BoxType).
    virtual int InterfaceMode() const = 0;
    virtual int BoxKind() const = 0;

    // The connected tool string's record decoder.
    virtual RecordDecoder& Decoder() = 0;

    // The header image the tool connection and the calibration preparation
    // filled; the DALK download completes it in place.
    virtual BinFileHeader& ToolInfo() = 0;
    // The job directory the tool connection read.
    virtual std::vector<DalkJobEntry> DalkDirectory() const = 0;
    virtual std::vector<VornMJobEntry> VornMDirectory() const = 0;
    // The two axis records read from a VORN-M at connection.
    virtual std::array<uint8_t, 8> AxisRecordA() const = 0;
    virtual std::array<uint8_t, 8> AxisRecordB() const = 0;
    // The calibration block of the string's gyro module at that bus address
    // (0xE0 VORN-B, 0xE3 VORN-C); empty when none was prepared.
    virtual std::vector<double> GyroCalibrationBlock(uint8_t address) const = 0;

    // Program parameter: the well latitude the operator confirmed, which is
    // stored as a parameter and handed to the gyro tools.
    virtual float Latitude() const = 0;
    virtual void ApplyLatitude(float latitude) = 0;

    // A message box outside the messages window (the operator's advice
    // boxes of the tool checks).
    virtual void ShowBox(const std::string& text, const std::string& caption) = 0;

    // The program folder (ToolList.txt, UserSession.txt).
    virtual std::string ProgramFolder() const = 0;

    // The application's display units and channel filters on a tool-string
    // container of the transfer code's own: temperature and pressure units,
    // the pressure converter, ChannelFilters.txt and the messages.
    virtual void PrepareTools(CTOOLS& tools) = 0;
    // UserSession.txt, which keeps the operator's channel choice.
    virtual std::string SessionPath() const = 0;

    // The job header the output files and plots carry.
    virtual JobHeader& Header() = 0;
    // --- The plotted data, as the points collection reads them ---
    // The defaults stand for a program without plot views: nothing loaded.
    virtual bool HasTimeData() const { return false; }
    virtual bool HasDepthData() const { return false; }
    // The time view's and the depth view's current records; null without one.
    virtual DataFileRecord* TimeRecord() { return nullptr; }
    virtual DataFileRecord* DepthRecord() { return nullptr; }
    // The time view's pressure and temperature channels (-1 for none) and
    // whether its file was read as a text table rather than a LAS file.
    virtual int PressureChannel() const { return -1; }
    virtual int TemperatureChannel() const { return -1; }
    virtual bool TimeDataFromText() const { return false; }
    // The depth view's depth, speed and tension tracks (-1 for none).
    virtual int DepthTrack() const { return -1; }
    virtual int SpeedTrack() const { return -1; }
    virtual int TensionTrack() const { return -1; }
    // The loaded time data file and its log start, seconds since 1970.
    virtual std::string TimeDataFilePath() const { return {}; }
    virtual int64_t LogStart() const { return 0; }
    // Program parameters of the merge: "Density Filter" (as stored),
    // "Density Channel ON" and the working copy of "FixedStep".
    virtual double DensityFilterParameter() const { return 0.0; }
    virtual bool DensityChannelOn() const { return false; }
    virtual int FixedStepIndex() const { return 0; }
    // Posts a command to the time view, the depth view or the main window
    // (cursor start 112 and stop 113, close of the points collection 114).
    virtual void PostToTimeView(int /*command*/) {}
    virtual void PostToDepthView(int /*command*/) {}
    virtual void PostToMainWindow(int /*command*/) {}
    // Repaints the main window with both plots.
    virtual void RepaintPlots() {}
    // --- What the collection window's actions need beside the plots ---
    // The loaded depth file, and the program's version text.
    virtual std::string DepthDataFilePath() const { return {}; }
    virtual std::string VersionText() const { return {}; }
    // The loaded time data's start (hour, minute, second, day, month, year -
    // 2000) and, for a text file, the loader's row prefix length.
    virtual std::array<uint8_t, 6> TimeDataStartParts() const { return {}; }
    virtual int TimeDataRowSkipBytes() const { return 0; }
    // Stores a program parameter with its working copy, and saves it.
    virtual void SaveProgramParameter(int /*index*/, int /*value*/) {}
    // The depth view's writer of the synchronised depth file ("_Synch.LAS");
    // true when written.
    virtual bool WriteSynchronizedDepthFile() { return false; }
    // The survey tool's computation object set by the survey dialogs for
    // the motion synchronisation; null while none is.
    virtual CKestrin* SyncKestrin() { return nullptr; }
    // Marks both plots as changed from their full view, as a zoom does.
    virtual void MarkPlotsZoomed() {}
};
