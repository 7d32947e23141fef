#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <cstdlib>
#include <string>

// What the tests draw (windows, plots, printed pages), kept for a person to
// look at: with VARDEX_SCREENSHOT_DIR set, in that folder; otherwise
// nowhere. A picture that was asked for and could not be kept fails the
// test, so an empty folder never passes for a look at nothing.
namespace screenshots {

// The folder, created when missing; empty when no pictures were asked for.
inline std::string Folder() {
    const char* folder = std::getenv("VARDEX_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0')
        return {};
    QDir().mkpath(QString::fromUtf8(folder));
    return folder;
}

inline void Keep(const QImage& image, const std::string& name) {
    const std::string folder = Folder();
    if (folder.empty())
        return;
    const std::string path = folder + "/" + name;
    if (!image.save(QString::fromStdString(path)))
        ADD_FAILURE() << "could not keep the picture " << path;
}

inline void Keep(const QPixmap& pixmap, const std::string& name) {
    Keep(pixmap.toImage(), name);
}

// A copy of a file the test wrote (a PDF, say), replacing an older one.
inline void KeepFile(const std::string& file, const std::string& name) {
    const std::string folder = Folder();
    if (folder.empty())
        return;
    const QString path = QString::fromStdString(folder + "/" + name);
    QFile::remove(path);
    if (!QFile::copy(QString::fromStdString(file), path))
        ADD_FAILURE() << "could not keep " << file << " as " << path.toStdString();
}

} // namespace screenshots
