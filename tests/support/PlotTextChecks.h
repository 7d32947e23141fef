#pragma once

#include "datafiles/ChannelLabels.h"
#include "datafiles/PlotState.h"
#include "toolmodel/UnitTables.h"
#include "views/PlotAxes.h"
#include "views/PlotPainting.h"
#include "views/PlotView.h"

#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// What a plot pane writes where, as its painter reports it.
namespace plottexts {

// The texts and frames of one paint of the pane at its present size, into
// `image` when given (else a scratch image).
inline plotpaint::TextBoxes Paint(CPlotView& view, QImage* image = nullptr) {
    QImage scratch;
    QImage& target = image ? *image : scratch;
    target = QImage(view.size(), QImage::Format_RGB32);
    target.fill(Qt::white);
    plotpaint::TextBoxes boxes;
    view.m_textBoxes = &boxes;
    {
        QPainter painter(&target);
        view.OnDraw(painter, QRect(QPoint(0, 0), QPoint(view.width(), view.height())));
    }
    view.m_textBoxes = nullptr;
    return boxes;
}

// The texts of one role, in the order they were written.
inline std::vector<QString> Of(const plotpaint::TextBoxes& boxes, plotpaint::TextRole role) {
    std::vector<QString> texts;
    for (const auto& text : boxes.texts)
        if (text.role == role)
            texts.push_back(text.text);
    return texts;
}

} // namespace plottexts

// Whether the legend's rows still tell the channels apart: each row shows
// its channel's whole title or name, or a shortening (head, ellipsis,
// tail) that fits that channel alone, keeps at least two characters and
// leaves no space beside the ellipsis. Returns the faults, one a line.
namespace legendchecks {

inline QString Faults(const std::vector<QString>& shown, const std::vector<QString>& titles,
                      const std::vector<QString>& names) {
    QStringList faults;
    const QChar ellipsis(0x2026);
    for (size_t i = 0; i < shown.size(); ++i) {
        const QString& text = shown[i];
        for (size_t j = 0; j < shown.size(); ++j)
            if (j != i && shown[j] == text)
                faults << QStringLiteral("rows %1 and %2 both read \"%3\"").arg(i).arg(j).arg(text);
        const int at = text.indexOf(ellipsis);
        if (at < 0) {
            if (i < titles.size() && text.trimmed() != titles[i].trimmed() && text != names[i])
                faults << QStringLiteral("row %1 \"%2\" is neither its title nor its name").arg(i).arg(text);
            continue;
        }
        const QString head = text.left(at);
        const QString tail = text.mid(at + 1);
        if (head.trimmed().size() + tail.trimmed().size() < 2 || head.endsWith(' ') || tail.startsWith(' '))
            faults << QStringLiteral("row %1 \"%2\" is a stub").arg(i).arg(text);
        // The channels the row could stand for.
        int readers = 0;
        for (size_t j = 0; j < titles.size(); ++j) {
            bool reads = false;
            for (const QString& whole : {titles[j].trimmed(), names[j]})
                reads = reads || (whole.size() > head.size() + tail.size() && whole.startsWith(head) &&
                                  whole.endsWith(tail));
            if (reads && j != i)
                faults << QStringLiteral("row %1 \"%2\" reads as channel %3 \"%4\"")
                              .arg(i)
                              .arg(text)
                              .arg(j)
                              .arg(titles[j]);
            readers += reads;
        }
        if (readers == 0)
            faults << QStringLiteral("row %1 \"%2\" reads as no channel").arg(i).arg(text);
    }
    return faults.join('\n');
}

// The same for the legend of a time plot's channels in the shown units.
inline QString Faults(const std::vector<QString>& shown, const PlotState& axis, const DisplayUnits& units) {
    std::vector<QString> titles, names;
    for (size_t c = 0; c < axis.channelLabels.size(); ++c) {
        std::string name;
        labels::SplitChannelLabel(axis.channelLabels[c], &name, nullptr);
        titles.push_back(QString::fromStdString(
            plotaxes::TimePlotTitle(axis.channelLabels[c], units, axis.hidden[c] != 0)));
        names.push_back(QString::fromStdString(name));
    }
    return Faults(shown, titles, names);
}

} // namespace legendchecks
