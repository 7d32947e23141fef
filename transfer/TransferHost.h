#pragma once

#include "datafiles/BinFile.h"
#include "datafiles/ConnectedToolImage.h"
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
class ProgramContext;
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
    // The kind of the open box (BoxType).
    virtual int BoxKind() const = 0;

    // The connected tool string's record decoder.
    virtual RecordDecoder& Decoder() = 0;

    // What the last tool connection read of the tool: the interface mode,
    // the header image (which the DALK download completes), the job
    // directory and a VORN-M's axis records.
    virtual ConnectedToolImage& Tool() = 0;
    // The calibration block of the string's gyro module at that bus address
    // (0xE0 VORN-B, 0xE3 VORN-C); empty when none was prepared.
    virtual std::vector<double> GyroCalibrationBlock(uint8_t address) const = 0;

    // The well latitude the operator confirmed: stored as a parameter and
    // handed to the gyro tools.
    virtual void ApplyLatitude(float latitude) = 0;

    // A message box outside the messages window (the operator's advice
    // boxes of the tool checks).
    virtual void ShowBox(const std::string& text, const std::string& caption) = 0;

    // The application's display units and channel filters on a tool-string
    // container of the transfer code's own: temperature and pressure units,
    // the pressure converter, ChannelFilters.txt and the messages.
    virtual void PrepareTools(CTOOLS& tools) = 0;

    // The job header the output files and plots carry.
    virtual JobHeader& Header() = 0;
    // --- What the points collection needs beside the logs ---
    // Posts a command to the time view, the depth view or the main window
    // (cursor start 112 and stop 113, close of the points collection 114).
    virtual void PostToTimeView(int /*command*/) {}
    virtual void PostToDepthView(int /*command*/) {}
    virtual void PostToMainWindow(int /*command*/) {}
    // --- What the collection window's actions need beside the plots ---
    // The depth view's writer of the synchronised depth file ("_Synch.LAS");
    // true when written.
    virtual bool WriteSynchronizedDepthFile() { return false; }
};
