/*
 * Stands in for the progress window and keeps its caption and latest log lines for tests to
 * compare.
 */
#pragma once

#include "libmain/util/progress.h"

#include <QStringList>

// Keeps what the progress window would show.
class RecordingProgress : public TProgressView {
public:
    void Open(TProgressLog&, const QString& c, bool, bool, bool) override { caption = c; }
    void Refresh(TProgressLog& log) override { Keep(log); }
    void Close(TProgressLog& log) override { Keep(log); }
    void Free() override {}
    // The lines without their times.
    QStringList Lines() const
    {
        QStringList plain;
        // "12:30:00 Done" gives "Done"; a line without ":00 " stays whole.
        for (const QString& line : lines)
            plain << (line.contains(QStringLiteral(":00 ")) ? line.section(u' ', 1) : line);
        return plain;
    }
    QString caption;
    QStringList lines;

private:
    void Keep(TProgressLog& log)
    {
        // The log is copied whole each time, so old lines must go first.
        lines.clear();
        for (const QString& line : log.Lines())
            lines << line;
    }
};
