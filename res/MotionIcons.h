#pragma once

#include <QPixmap>

// The online session's motion indicator: 273 steady (green), 274 idle
// (grey), 275 moving (red), drawn by the program itself. Each is drawn once,
// on first use, and kept for the rest of the run; any other id gives an
// empty pixmap.
QPixmap MotionIconPixmap(int resourceId);

inline constexpr int kMotionIconSize = 32;
