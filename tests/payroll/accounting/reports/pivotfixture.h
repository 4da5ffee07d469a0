#pragma once

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/accounting/buhsql.h"
#include "tests/payroll/accounting/reports/reportfixture.h"

#include "platform/datetime.h"

#include <functional>

// The rows of a report as text: per row the named fields joined by "|",
// amounts to the kopeck ("" for none), dates as dd.MM.yyyy.
inline QStringList ReportTable(TLwQuery& query, const QStringList& fields)
{
    QStringList rows;
    for (query.First(); !query.Eof(); query.Next()) {
        QStringList cells;
        for (const QString& name : fields) {
            // A column the report has not made reads as empty.
            if (query.FindField(name) < 0) {
                cells << QString();
                continue;
            }
            const TLwField f = query.FieldByName(name);
            const QVariant v = f.Value();
            if (f.IsNull())
                cells << QString();
            else if (v.metaType() == QMetaType::fromType<TDateTime>())
                cells << v.value<TDateTime>().ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
            else if (v.typeId() == QMetaType::QString)
                cells << v.toString().trimmed();
            else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
                     || v.typeId() == QMetaType::Short)
                cells << v.toString();
            else
                cells << QString::number(f.AsFloat(), 'f', 2);
        }
        rows << cells.join(u'|');
    }
    query.Close();
    return rows;
}

// Builds a report in its transaction and reads its rows by the select
// made once it is built (a select that names the columns the build found).
inline QStringList BuildAndRead(const std::function<void(TLwQuery&)>& build, const std::function<QStringList()>& select,
                                const QStringList& fields)
{
    auto query = NewBuhQuery();
    QStringList rows;
    RunReportTransaction(*query, [&] {
        build(*query);
        RunQueryLines(query.get(), true, select());
        rows = ReportTable(*query, fields);
    });
    return rows;
}

// Builds a report in its transaction and reads its rows.
inline QStringList BuildAndRead(const std::function<void(TLwQuery&)>& build, const QStringList& select,
                                const QStringList& fields)
{
    return BuildAndRead(
        build, [&] { return select; }, fields);
}
