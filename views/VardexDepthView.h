#pragma once

#include <QWidget>

// The depth-plot pane, the second of the main window's three panes.
// Until its data and drawing arrive it is a blank pane that takes the focus
// like the other panes.
class CVardexDepthView : public QWidget {
public:
    explicit CVardexDepthView(QWidget* parent = nullptr);
};
