#pragma once

// A list window measured fairly against its own query: the query runs as an
// anchor just before and just after every window, on the same warm heap and
// server cache (a window opened and a query run first), so that neither pays
// page faults or cold caches the other does not. The time is the window's;
// the counters give the anchor and the ratio. A window that comes sooner
// than its query (medians) fails the floor check under the name given.

#include "bench/floorcheck.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

// The milliseconds of the bare query on the database "A"; rowsRead, when
// given, takes the rows it read.
inline double BareQueryMs(const QString& sql, int* rowsRead = nullptr)
{
    TLwQuery query(QStringLiteral("A"));
    query.SetSqlText(sql);
    QElapsedTimer timer;
    timer.start();
    RunQuery(&query, true);
    benchmark::DoNotOptimize(query.RowCount());
    const double ms = timer.nsecsElapsed() / 1e6;
    if (rowsRead)
        *rowsRead = query.RowCount();
    CloseQuery(&query);
    return ms;
}

// Counts the paints a widget and its children receive.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Shows the window and lets it lay itself out and paint its first screen
// once, as the windowing system asks of it on showing. A platform that does
// not expose a shown window at once is made to paint it here, so that the
// screen is always painted and never twice.
inline void ShowAndPaint(QWidget& window)
{
    PaintCounter counter;
    window.installEventFilter(&counter);
    window.show();
    QCoreApplication::processEvents();
    if (counter.paints == 0) {
        window.repaint();
        QCoreApplication::processEvents();
    }
    window.removeEventFilter(&counter);
}

// openWindow makes the window, opens it and answers the rows it shows; the
// window is then shown as the clerk sees it (shown, laid out, its first
// screen painted) and closed.
template <class Window>
void MeasureWindowBesideQuery(benchmark::State& state, const std::string& name, const QString& sql, int rows,
                              const std::function<int(Window&)>& openWindow)
{
    {
        BareQueryMs(sql);
        Window warm;
        openWindow(warm);
        ShowAndPaint(warm);
        warm.close();
    }
    double queryTotal = 0;
    double windowTotal = 0;
    for (auto _ : state) {
        int bareRows = 0;
        const double before = BareQueryMs(sql, &bareRows);
        // The anchor is fair only when it reads what the window shows.
        if (bareRows != rows)
            state.SkipWithError("the bare query does not read the rows the window shows");
        QElapsedTimer timer;
        timer.start();
        {
            Window window;
            const int shown = openWindow(window);
            ShowAndPaint(window);
            if (shown != rows)
                state.SkipWithError("the window does not show every row");
            const double ms = timer.nsecsElapsed() / 1e6;
            state.SetIterationTime(ms / 1000);
            TFloorCheck::Instance().Note(name, TFloorRole::Program, ms);
            windowTotal += ms;
            window.close();
        }
        const double after = BareQueryMs(sql);
        queryTotal += (before + after) / 2;
        TFloorCheck::Instance().Note(name, TFloorRole::Floor, (before + after) / 2);
    }
    if (state.iterations() > 0) {
        state.counters["query_ms"] = queryTotal / double(state.iterations());
        state.counters["window_per_query"] = queryTotal > 0 ? windowTotal / queryTotal : 0;
    }
}
