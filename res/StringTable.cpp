#include "res/StringTable.h"

#include <algorithm>
#include <iterator>

namespace {

// Rows sorted by id; FindString searches by halving. Add new rows in id order.
const StringTableEntry kRows[] = {
    {129, " "},
    {134, "Timeout while waiting for the device's answer"},
    {135, "The requested file could not be opened"},
    {137, "Tool string list file could not be loaded\nWithout a tool list the ToolString can not be defined"},
    {141, "The requested file is no a valid DALK Configuration File"},
    {144, "Filter Definition File not found, generating one with default values"},
    {160, "Invalid ToolString"},
    {210, "Close de Data 'Points Collection' window"},
    {241, "Option Dialog"},
    {270, "The requested file is not a valid Parameter Definition"},
    {271, "The requested file version is not supported. Upgrade VardexQDX."},
    {289, "Verification Code Version not recognized.\n Update Vardex Version"},
    {290, "Corrupted File.\n   Verification Code doesn\u00ef\u00bf\u00bdt match."},
    {291, "Valid File. \n Verification Code Validated."},
    {292, "Verification Code not found"},
    {301, "Close the 'Vorn Interval Selection' window to be able to change Program Options"},
    {32797, "Plots the data recovered from the tool\nPlot Data"},
    {32799, "Connecting with tool and get ready to download or programming\nTool Connection "},
    {57601, "Open a BIN document to create a new ASCII file\nBIN to ASCII"},
};

} // namespace

const char* FindString(int id) {
    const auto* end = std::end(kRows);
    const auto* row = std::lower_bound(std::begin(kRows), end, id,
                                       [](const StringTableEntry& e, int v) { return e.id < v; });
    return row != end && row->id == id ? row->text : nullptr;
}

const char* LoadString(int id) {
    const char* text = FindString(id);
    return text ? text : "";
}

const StringTableEntry* StringTableRows() {
    return kRows;
}

int StringTableRowCount() {
    return static_cast<int>(std::size(kRows));
}
