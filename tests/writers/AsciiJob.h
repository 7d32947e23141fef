#pragma once

#include "transfer/ASCIIGenDlg.h"

#include <cstdio>
#include <string>
#include <vector>

namespace writertest {

// Create ASCII set up over the job in `bin` as after File > Open, with the
// gamma-ray channel chosen: empty when the .BIN was read, otherwise why not.
inline std::string OpenAsciiJob(CASCIIGenDlg& dlg, const std::string& bin) {
    dlg.m_chooseChannels = [](const auto&, const auto&, std::vector<std::string>& chosen) {
        chosen = {"FENQ - GR"};
        return true;
    };
    dlg.m_binFile = std::fopen(bin.c_str(), "rb");
    if (!dlg.m_binFile)
        return "the BIN could not be opened";
    dlg.m_binKind = 0;
    dlg.m_binTitle = "job.BIN";
    dlg.m_binPath = bin;
    return dlg.ReadBinFile() ? std::string() : "the BIN was refused";
}

} // namespace writertest
