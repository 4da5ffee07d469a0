#include "libmain/print/xlreportpoints.h"

#include <algorithm>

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
    if (TXLReportPointItem* existing = FindPoint(pointID))
        return *existing;
    auto point = std::make_unique<TXLReportPointItem>();
    point->PointID = pointID;
    point->Caption = caption;
    point->Kind = kind;
    point->UseForm = useForm;
    const qsizetype count = std::min(paramKinds.size(), paramNames.size());
    for (qsizetype i = 0; i < count; ++i)
        point->Params.append({paramNames.at(i), paramKinds.at(i), QString()});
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
