#pragma once

#include "link/ConnectionExchanges.h"

#include <array>
#include <cstdint>
#include <string>

class CToolConnexion;
class CVardexApp;
class QWidget;
class VORNMToolConnection;

// What Tool Connection leaves in the application object, and its report.
namespace toolconnection {

// The USB driver service found for a box kind (BoxType).
std::string DriverService(const CVardexApp& app, int boxType);
// The head register address map of a DALK box kind (BOX_DALKB or BOX_DALKC).
std::array<uint8_t, DalkHeadRead::kAddressMapBytes> AddressMapOf(int boxType);
// The box's kind, register map and transfer sizes, as soon as they are known.
void StoreBoxSettings(CVardexApp& app, const ToolConnectionResult& result);
// A DALK head read through: its identity, registers, clock, tool
// information, job directory and the job's delay and subsample.
void StoreDalkRead(CVardexApp& app, const DalkHeadInfo& info);
// A VORN-M read through; the tool is connected from then on.
void StoreVornMRead(CVardexApp& app, const VornMInfo& info);
void FillReport(CToolConnexion& report, const DalkHeadInfo& info);
void FillReport(VORNMToolConnection& report, const VornMInfo& info);

// The whole command: the connection with the progress window over parent,
// the application state, the report shown modally and logged. True when the
// tool was read through.
bool Run(CVardexApp& app, QWidget* parent);

} // namespace toolconnection
