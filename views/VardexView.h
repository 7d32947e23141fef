#pragma once

#include <QWidget>

// The time-plot pane, the first of the main window's three panes.
// Until its data and drawing arrive it is a blank pane that takes the focus
// like the other panes.
class CVardexView : public QWidget {
public:
    explicit CVardexView(QWidget* parent = nullptr);
};
