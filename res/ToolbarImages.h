#pragma once

#include <QPixmap>

// The toolbar's button images, 16 by 15 pixels, drawn by the program itself
// (no image files to ship or lose). One image per command id of a toolbar
// button; an empty pixmap for any other id.
QPixmap ToolbarImage(int commandId);

// The size of every toolbar image.
inline constexpr int kToolbarImageWidth = 16;
inline constexpr int kToolbarImageHeight = 15;
