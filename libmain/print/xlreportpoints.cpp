/*
 * Keeps the registry of places in the program that offer reports and fills each with the reports
 * bound to it in the database. Points are registered once in code with their parameters; Refresh
 * then queries the reports of each point for the current Arm label, and lookups go through the
 * Find methods. The registry is a single shared object, and a refresh replaces the report lists
 * inside the points while the points themselves stay.
 */
#include "libmain/print/xlreportpoints.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/print/xlreports/xlreptables.h"

#include <algorithm>

// The pointer leads into Params and holds only until that list changes; null when no name matches,
// ignoring case.
TXLPointParam* TXLReportPointItem::FindParam(const QString& name)
{
    for (TXLPointParam& param : Params)
        if (param.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &param;
    return nullptr;
}

TXLReportPointItem& TXLReportPointData::RegisterPoint(const QString& pointID, const QString& caption, int kind,
                                                      const QList<int>& paramKinds, const QStringList& paramNames,
                                                      bool useForm)
{
    // A repeated ID, compared without case, returns the first registration unchanged; the new
    // caption, kind and parameters are ignored.
    if (TXLReportPointItem* existing = FindPoint(pointID))
        return *existing;
    auto point = std::make_unique<TXLReportPointItem>();
    point->PointID = pointID;
    point->Caption = caption;
    point->Kind = kind;
    point->UseForm = useForm;
    // The shorter list sets the number of parameters: three names with two kinds give two, and the
    // third name is dropped.
    const qsizetype count = std::min(paramKinds.size(), paramNames.size());
    for (qsizetype i = 0; i < count; ++i)
        point->Params.append({paramNames.at(i), paramKinds.at(i), QString()});
    // Points are held by pointer, so references handed out earlier stay valid as the container
    // grows.
    points_.push_back(std::move(point));
    return *points_.back();
}

TXLReportPointItem* TXLReportPointData::FindPoint(const QString& pointID) const
{
    for (const auto& point : points_)
        if (point->PointID.compare(pointID, Qt::CaseInsensitive) == 0)
            return point.get();
    return nullptr;
}

TXLReportPointData& GetXLReportPoints()
{
    static TXLReportPointData points;
    return points;
}

// The result points into Reports, so a Refresh invalidates it.
const TXLReportObjectItem* TXLReportPointItem::FindReport(int id) const
{
    for (const TXLReportObjectItem& report : Reports)
        if (report.ID == id)
            return &report;
    return nullptr;
}

bool TXLReportPointData::Refresh(bool allReports)
{
    if (!HasXLReportTables())
        return false;
    TLwDatabase* db = CurDatabase();
    try {
        const QString database = db ? db->DatabaseName() : QString();
        TLwQuery q(database);
        // The Picture column is optional in the database; it is selected and read only where it
        // exists.
        const bool pictures = ColumnExists(database, QStringLiteral("XLReportHdr"), QStringLiteral("Picture"));
        QStringList sql{QStringLiteral("SELECT Hdr.ID, Hdr.Name, Pnt.Options")
                            + (pictures ? QStringLiteral(", Hdr.Picture") : QString()),
                        QStringLiteral("FROM XLReportHdr Hdr"),
                        QStringLiteral("JOIN XLReportPoint Pnt ON Pnt.RepCode = Hdr.ID")};
        if (!allReports)
            sql << QStringLiteral("JOIN TblToTbl Lnk ON Lnk.SrcTbl = 'UsrList' AND Lnk.SrcId = :UsrCode")
                << QStringLiteral("  AND Lnk.DstTbl = 'XLReportHdr' AND Lnk.DstId = Hdr.ID");
        sql << QStringLiteral("WHERE Pnt.Arm = :Arm AND Pnt.PointID = :Point")
            << QStringLiteral("ORDER BY Hdr.Name, Hdr.ID");
        for (const auto& point : points_) {
            q.SetSql(sql);
            // Set only when the SQL above contains the user join that names this parameter.
            if (!allReports)
                q.SetParam(QStringLiteral("UsrCode"), db ? db->UserCode() : 0);
            q.SetParam(QStringLiteral("Arm"), CurArmLabel());
            q.SetParam(QStringLiteral("Point"), point->PointID);
            RunQuery(&q, true);
            // Cleared only after the query has run, so a failing query leaves this point's old
            // list; points handled before it already have their new ones.
            point->Reports.clear();
            for (q.First(); !q.Eof(); q.Next()) {
                TXLReportObjectItem report;
                report.ID = q.FieldByName(QStringLiteral("ID")).AsInteger();
                // A report bound twice (an old import) is listed once.
                if (point->FindReport(report.ID))
                    continue;
                report.Name = q.FieldByName(QStringLiteral("Name")).AsString();
                const TXLPointOptions options =
                    TXLPointOptions::Decode(q.FieldByName(QStringLiteral("Options")).AsString());
                report.Copies = options.Copies;
                report.Separated = options.Separated;
                if (pictures)
                    report.Picture = q.FieldByName(QStringLiteral("Picture")).Value().toByteArray();
                point->Reports.append(report);
            }
            q.Close();
        }
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    // Reached only when every point was read. AfterRefresh runs outside the try block, so its
    // exceptions go to the caller.
    Loaded = true;
    if (AfterRefresh)
        AfterRefresh();
    return true;
}
