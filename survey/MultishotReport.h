#pragma once

#include "platform/CTime.h"

#include "toolmodel/UnitTables.h"
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The texts of the multishot survey report: its header, the normal and the
// complete body, the raw sensor table and the earth-rate table. Pure
// formatting: the survey computes the stations and writes these texts into
// the report file in order, with the verification line between a body's
// channel block and its column header.

// How the report's times are shown: as a date and clock (the absolute-time
// display units), as HH:MM:SS (the box), or as numbers of the display time
// unit.
struct ReportTimeMode {
    bool dateTime = false;
    bool hmsFormat = false;
    TimeUnit unit{};
    CTime logStart; // for calendar times
};

// One time column of the complete body and the raw sensor table.
std::string ReportTimeText(const ReportTimeMode& mode, float seconds);

// --- Header ---
struct MultishotHeader {
    bool vornM = true;
    bool onlyDifferential = false;
    std::string sourceFile;
    std::array<uint8_t, 6> logStartBytes{}; // hour, minute, second, day, month, year - 2000
    std::string wellName;
    double latitude = 0.0;
    bool axisApplied = false;      // VORN-M: the log supplied the axis
    double axis[2] = {0.0, 0.0};   // degrees
    bool averageGainLines = false; // VORN-C raw values without Average Norm
    double gyroAverageGain = 1.0;
    double accelAverageGain = 1.0;
    std::string toolSerial; // VORN-M
    std::string gyroSerial; // VORN-M
    int imuSerial = 0;      // VORN-C
    std::string calibrationDate;
};
// The header up to the station definitions block.
std::string MultishotHeaderText(const MultishotHeader& h);

// --- Normal and complete bodies ---
struct ReportColumns {
    bool dip = false;  // inclination -90..+90
    bool feet = false; // depth unit texts
};
std::string NormalChannelBlock(const ReportColumns& c);
std::string NormalColumnHeader(const ReportColumns& c);
std::string CompleteChannelBlock(const ReportColumns& c, const ReportTimeMode& t,
                                 const std::string& tempLabel);
std::string CompleteColumnHeader(const ReportColumns& c, const ReportTimeMode& t,
                                 const std::string& tempLabel);

// One station of the normal or complete body, angles in degrees.
struct MultishotLine {
    float startTime = 0.0f; // the station's stop times, seconds
    float endTime = 0.0f;
    double temperature = 0.0;
    double depth = 0.0;
    double inclination = 0.0;
    double azimuth = 0.0;
    double highSide = 0.0;
    double toolFace = 0.0;
    double quality = 0.0;
    std::string remarks;
};
std::string NormalStationLine(const MultishotLine& s);
std::string CompleteStationLine(const MultishotLine& s, const ReportTimeMode& t);

// Lowers a differential station's quality when the Z gyro, integrated over
// the turn between its positions (gap seconds, under 30 s), disagrees with
// the rotor angles by more than 10 degrees. Never below 0; 0 when the rotor
// did not turn at all.
float RotorTurnFactor(double gap, double zGap, double zA, double zB, double zGain, double rotorDelta);

// The remarks of a station line. positions: 3 differential, 1 or 2 one
// position (A or B).
std::string StationRemarks(int positions, bool complete, double rotorDelta, double durationA,
                           double durationB);
// The unlisted user mode's figures of the complete body: result elements 13
// (estimated error), 10, 11 (rate errors) and, for a differential station,
// 4, 5 and 6 (offsets; Z only with the Z coefficient).
std::string UnlistedExtras(const double* result, bool differential, bool zOffset);

// --- Raw sensor table ---
std::string RawSensorColumnHeader(const ReportTimeMode& t);
struct RawSensorLine {
    float start = 0.0f;
    float end = 0.0f;
    double rate[3] = {};     // calibrated, deg/h
    double accel[3] = {};    // calibrated, g
    double rawRate[3] = {};  // mV
    double rawAccel[3] = {}; // mV
    double gyroTemp[3] = {}; // degC
    double accelTemp = 0.0;  // degC
    double rotor = 0.0;      // degrees
};
std::string RawSensorLineText(const RawSensorLine& s, const ReportTimeMode& t);

// --- Earth-rate table (VORN-C) ---
struct EarthRateColumns {
    bool csv = false;
    bool herGtotal = false;
    bool feet = false;
};
std::string EarthRateColumnHeader(const EarthRateColumns& c);
struct EarthRateLine {
    double depth = 0.0;
    double inclination = 0.0;
    double azimuth = 0.0;
    double her[2] = {};
    double accel[3] = {};
    double herMagnitude = 0.0; // already divided by the earth-rate ratio
    double gTotal = 0.0;       // already divided by the mean gravity
};
std::string EarthRateLineText(const EarthRateLine& s, const EarthRateColumns& c);

// The two average gains of the earth-rate table: the measured horizontal
// earth rate against the one expected at the latitude, and the mean gravity.
// Both 1.0 when no station entered them (or the latitude leaves no
// horizontal earth rate to compare with).
struct EarthRateAverages {
    double ratio = 1.0;
    double gravity = 1.0;
};
EarthRateAverages AverageEarthRate(double herSum, double gravitySum, int stations, double latitudeDeg);

// --- The whole report ---
// Which body follows the header.
enum class MultishotBody { Normal, Complete, RawSensor, EarthRate };

// Everything the report shows, computed by the survey before any text.
struct MultishotReportData {
    MultishotHeader header;
    MultishotBody body = MultishotBody::Normal;
    ReportColumns columns;
    ReportTimeMode time;
    std::string tempLabel; // complete body
    EarthRateColumns earthRateColumns;
    std::vector<MultishotLine> stations; // normal and complete bodies
    std::vector<RawSensorLine> rawSensor;
    std::vector<EarthRateLine> earthRate;
};

// The report in the pieces that the station definitions block and the
// verification line go between.
struct MultishotReportText {
    std::string header;       // before the station definitions
    std::string channelBlock; // from the station definitions to the verification line
    std::string table;        // column header and lines
};
MultishotReportText FormatMultishotReport(const MultishotReportData& r);
