#pragma once

#include "RecordingSink.h"
#include "SimPort.h"
#include "VornMTool.h"
#include "link/LinkSenders.h"
#include "online/OnlineHost.h"
#include "platform/Clock.h"

#include <array>
#include <map>
#include <memory>
#include <string>

// The application as the online session sees it, but for the link; what
// the session stores is kept for the test to read.
class StoringOnlineHost : public OnlineHost {
public:
    MessageSink& Messages() override { return sink; }
    int ParameterInt(int index) const override { return ints.count(index) ? ints.at(index) : 0; }
    double ParameterReal(int index) const override { return reals.count(index) ? reals.at(index) : 0.0; }
    void SaveParameterInt(int index, int value) override { ints[index] = value; }
    void SaveParameterReal(int index, double value) override { reals[index] = value; }
    void SaveParameterText(int index, const std::string& value) override { texts[index] = value; }
    bool IsBasicUser() const override { return basic; }
    float Latitude() const override { return latitude; }
    float Longitude() const override { return longitude; }
    void SetWellLatitude(float degrees) override { latitude = degrees; }
    void SetWellLongitude(float degrees) override { longitude = degrees; }
    float MuleShoeAngle() const override { return muleShoeAngle; }
    std::string MuleShoeDate() const override { return muleShoeDate; }
    int MuleShoeSerial() const override { return muleShoeSerial; }
    void SetMuleShoe(float angle, const std::string& date, int serial) override {
        muleShoeAngle = angle;
        muleShoeDate = date;
        muleShoeSerial = serial;
    }
    int ToolFirmware() const override { return 0x105; }
    std::span<const uint8_t> ToolJobDirectory() const override { return jobDirectory; }
    std::string DataFolder() const override { return "/nonexistent"; }
    std::string ProgramFolder() const override { return "/nonexistent"; }
    CTime Now() const override { return CTime(2026, 12, 16, 12, 0, 0); }
    int WriteVerificationPlaceholder(TextFileWriter&) override { return 0; }
    int CompleteVerificationCode(const std::string&) override { return 0; }
    bool PrintReportToPdf(const std::string&, const std::string&, const std::string&) override {
        return false;
    }

    RecordingSink sink;
    std::map<int, int> ints;
    std::map<int, double> reals;
    std::map<int, std::string> texts;
    bool basic = false;
    float latitude = -33.5f;
    float longitude = -70.65f;
    float muleShoeAngle = 0.0f;
    std::string muleShoeDate;
    int muleShoeSerial = 0;
    std::array<uint8_t, 256> jobDirectory{};
};

// Over the simulated VORN-M on a virtual clock.
class OnlineTestHost : public StoringOnlineHost {
public:
    OnlineTestHost()
        : tool(std::make_shared<toolsim::VornMTool>()), port(toolsim::BoxKind::VornM, tool, clock, 100) {}

    Port& LinkPort() override { return port; }
    Clock& GetClock() override { return clock; }
    LinkSenders& Senders() override { return senders; }

    VirtualClock clock;
    std::shared_ptr<toolsim::VornMTool> tool;
    toolsim::SimPort port;
    LinkSenders senders{port, clock};
};
