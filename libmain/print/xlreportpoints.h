#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One parameter that a window hands to the reports of an entry point.
struct TXLPointParam {
    QString Name;
    int Kind = 0; // 0 a value
    QString Caption;
};

// A named place of a window (a button, a menu item) where users attach
// their own spreadsheet reports, with the parameters the window fills in.
class TXLReportPointItem {
public:
    QString PointID;
    QString Caption;
    QString Comment;
    // The reports run through the visible run window.
    bool UseForm = false;
    int Kind = 0;
    QList<TXLPointParam> Params;

    // The parameter of that name (without case); nullptr when none.
    TXLPointParam* FindParam(const QString& name);
};

// The program's registry of entry points; modules register theirs while the
// program starts.
class TXLReportPointData {
public:
    // The point with that ID (without case) unchanged when there is one;
    // else a new one with one parameter per position of the shorter of the
    // two lists.
    TXLReportPointItem& RegisterPoint(const QString& pointID, const QString& caption, int kind,
                                      const QList<int>& paramKinds, const QStringList& paramNames,
                                      bool useForm = false);
    TXLReportPointItem* FindPoint(const QString& pointID) const;
    int Count() const { return int(points_.size()); }
    TXLReportPointItem& GetItem(int index) const { return *points_[size_t(index)]; }
    void Clear() { points_.clear(); }

private:
    std::vector<std::unique_ptr<TXLReportPointItem>> points_;
};

// Created on first use; lives until the program ends.
TXLReportPointData& GetXLReportPoints();
