#pragma once

#include <QWidget>

// The text pane of values at the cursor, the last of the main window's three panes.
// Until its data and drawing arrive it is a blank pane that takes the focus
// like the other panes.
class CAsciiView : public QWidget {
public:
    explicit CAsciiView(QWidget* parent = nullptr);
};
