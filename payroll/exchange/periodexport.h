#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// What an export of a period is asked to write.
struct TExportParams {
    QString FileName;
    QString Prefix;
    QString Comm;
    TDateTime Date;        // the day of the export, written into the header
    TDateTime MinMY;       // any day of the period's first month
    TDateTime MaxMY;       // any day of its last month
    bool FullRefs = false; // "Справочники целиком": the reference books whole
};

inline constexpr char16_t kBadPeriod[] = u"Неверно установлен период.";

// The first day of from's month and the last day of to's month; false when
// either is missing or the period runs backwards.
bool ExportPeriodBounds(TDateTime from, TDateTime to, TDateTime& first, TDateTime& last);

// The export of a period into an exchange file (payroll/exchange/
// exchangefile.h): the period's results, sheets, registries, tasks, cards and
// tax cards, the settings tables whole, and the reference books that those
// rows name (or every reference book with FullRefs). The blocks are read in
// one snapshot of the database, each table's rows as the server sends them,
// and packed into the exchange file as they are written, by a second thread;
// neither the rows nor the body are held in memory. The exchange file is
// written under a temporary name beside it and takes its name only when
// complete: a failed export leaves an earlier file as it was. A table that
// the database does not have is left out. Nothing of the database changes.
class TPeriodExport {
public:
    // On the database of that name (the current one when empty).
    explicit TPeriodExport(const QString& databaseName = QString());
    ~TPeriodExport();
    TPeriodExport(const TPeriodExport&) = delete;
    TPeriodExport& operator=(const TPeriodExport&) = delete;

    // Before each step, its text ("Результаты", …, "Пакуем").
    std::function<void(const QString& step)> OnStep;
    // What the step does meanwhile: "Зачитываем <table>", "Сохраняем <n>
    // записей таблицы <table>".
    std::function<void(const QString& status)> OnStatus;
    // The rows of the current block written so far and in all: told at each
    // thousandth of the block's rows (each row of a block under 2 000) and
    // at its end.
    std::function<void(qint64 position, qint64 maximum)> OnProgress;

    // Writes the file. Throws Exception kBadPeriod for a wrong period before
    // anything else happens, the database's error for a failed statement,
    // Exception for a file that cannot be written.
    void Run(const TExportParams& params);

    struct TBlock {
        QString Table;
        qint64 Rows = 0;
    };
    // The blocks of the last run, in the order of the file.
    const QList<TBlock>& Written() const { return written_; }

private:
    class TRun;
    QString databaseName_;
    QList<TBlock> written_;
};
