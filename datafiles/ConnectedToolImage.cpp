/*
 * Reads the raw bytes held by ConnectedTool as a file header and as job lists. Every call decodes
 * again, so a successful ToolInfo call overwrites changes made in the header it returned before.
 */
#include "datafiles/ConnectedToolImage.h"

#include <algorithm>

BinFileHeader& ConnectedToolImage::ToolInfo() {
    std::array<uint8_t, binfile::kHeaderSize> image{};
    static_assert(binfile::kHeaderSize >= kToolInfoBytes);
    std::copy(m_toolInfo.begin(), m_toolInfo.end(), image.begin());
    // Only the local copy gets the default kind; m_toolInfo keeps its 0.
    if (image[binfile::kKindOffset] == 0)
        image[binfile::kKindOffset] = binfile::kKindDalk;
    // Decoded aside, so a failed decode cannot spoil m_toolInfoHeader.
    BinFileHeader header;
    if (BinFileHeader::Decode(image, header).Ok())
        m_toolInfoHeader = header;
    return m_toolInfoHeader;
}

std::vector<DalkJobEntry> ConnectedToolImage::DalkDirectory() const {
    std::vector<DalkJobEntry> jobs = DecodeDalkDirectory(JobDirectory());
    for (DalkJobEntry& job : jobs) {
        job.time.day = std::max<uint8_t>(job.time.day, 1);
        job.time.month = std::max<uint8_t>(job.time.month, 1);
    }
    return jobs;
}

std::vector<VornMJobEntry> ConnectedToolImage::VornMDirectory() const {
    std::vector<VornMJobEntry> jobs;
    if (!DecodeVornMDirectory(JobDirectory(), m_jobCount, jobs).Ok())
        jobs.clear();
    return jobs;
}
