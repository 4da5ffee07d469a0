#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// One parameter that a window hands to the reports of an entry point.
struct TXLPointParam {
    QString Name;
    int Kind = 0; // 0 a value
    QString Caption;
};

// A report available at an entry point for this workstation and user.
struct TXLReportObjectItem {
    int ID = 0;
    QString Name;
    // At least 1.
    int Copies = 1;
    bool Separated = false;
    // The report's picture (XLReportHdr.Picture) as stored; empty for none.
    QByteArray Picture;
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
    // The reports bound to the point, by name, as the last Refresh read them.
    QList<TXLReportObjectItem> Reports;
    const TXLReportObjectItem* FindReport(int id) const;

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

    // The reports of every point have been read at least once.
    bool Loaded = false;
    // Reads the reports bound to each point for this workstation: only those
    // the current user is linked to (TblToTbl "UsrList" → "XLReportHdr"),
    // every one with allReports. Then AfterRefresh (the window layer updates
    // the bound controls). False after a database error was shown; nothing
    // without the report tables.
    bool Refresh(bool allReports = false);
    std::function<void()> AfterRefresh;

private:
    std::vector<std::unique_ptr<TXLReportPointItem>> points_;
};

// Created on first use; lives until the program ends.
TXLReportPointData& GetXLReportPoints();
