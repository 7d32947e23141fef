#include "transfer/DownloadStatus.h"

#include "platform/Numbers.h"

namespace download {

std::string PercentText(double done, double total) {
    const double percent = total > 0.0 ? done / total * 100.0 : 100.0;
    return numbers::Format("%0.2f%%", percent);
}

} // namespace download
