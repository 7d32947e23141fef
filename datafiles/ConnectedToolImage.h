#pragma once

#include "datafiles/BinFile.h"
#include "link/ConnectedTool.h"

#include <vector>

// The connected tool as the downloads read it: what Tool Connection read,
// with its job directory decoded into jobs and its tool information image
// decoded as the header of the files a download writes. Tests hand in
// decoded jobs and headers of their own by overriding the three readings.
class ConnectedToolImage : public ConnectedTool {
public:
    virtual ~ConnectedToolImage() = default;

    // The image as the connection and the calibration preparation wrote it.
    // Until a download completes it the image has no kind yet; it is read as
    // the DALK road's. An image that does not read keeps the last header; the
    // DALK download completes the header in place.
    virtual BinFileHeader& ToolInfo();
    // The header as the last download left it.
    const BinFileHeader& ToolInfoHeader() const { return m_toolInfoHeader; }
    // The DALK jobs; a day or month of 0 reads as 1.
    virtual std::vector<DalkJobEntry> DalkDirectory() const;
    // The VORN-M jobs; none when the counted jobs do not fit the directory.
    virtual std::vector<VornMJobEntry> VornMDirectory() const;

private:
    BinFileHeader m_toolInfoHeader;
};
