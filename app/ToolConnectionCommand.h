#pragma once

#include "link/ToolConnection.h"

class CToolConnexion;
class CVardexApp;
class QWidget;
class VORNMToolConnection;

// What Tool Connection leaves in the application object, and its report.
namespace toolconnection {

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
