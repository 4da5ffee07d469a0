#pragma once

#include "libmain/forms/gridprint.h"

class TLwQuery;
class TQGroups;

// The grid view of a grouped report (TQGroups): the result's columns
// without the service ones. With the spread, a spread or total column's
// header has two rows: the summed column's title over the spread value
// (or "Всего"); the grid and its print show both. It prints and exports as
// every report window does, with the report's caption.
class TGridPrintGroups : public TGridPrint {
    Q_OBJECT

public:
    explicit TGridPrintGroups(QWidget* parent = nullptr);

    void SetGroups(TQGroups* groups) { groups_ = groups; }
    TQGroups* Groups() const { return groups_; }
    // Lines separated by "\r"; the window shows them as one line.
    void SetReportCaption(const QString& caption);
    QString ReportCaption() const { return caption_; }

    // The header of each result column: its caption lines.
    QStringList HeaderCaptions() const;

    void GetColumnDefs(QStringList& lines) override;
    void PrepareQuery() override {}
    std::unique_ptr<TPrnGridStruct> CreatePrintStruct() override;

private:
    TQGroups* groups_ = nullptr;
    QString caption_;
};

// Shows the open query of the groups in the view, modally; without a view
// one is made and freed afterwards.
void PrintGroupsReport(TLwQuery& query, const QString& caption, TQGroups& groups, TGridPrintGroups* view = nullptr);
