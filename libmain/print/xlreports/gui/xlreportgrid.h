#pragma once

#include "libmain/forms/gridtools.h"
#include "libmain/rights/actionset.h"

class QAction;
class QMenu;

// "Excel отчеты": the report definitions of the current workstation, with
// the user's operations on them (GetXLRights). Adding, changing and viewing
// open the definition editor (XLReportEditor); the menu "Утилиты" exports
// the marked reports (the current one when fewer than two are marked) into
// sub-folders of a chosen folder, one per report named after it, and
// imports every report found under a chosen folder. Component names:
// Grid, nUtils, nMultiImport, nMultiExport, the filter fields FltName,
// FltTitle, FltActiveSheet, FltMacroBefore, FltMacroAfter, FltComm,
// FltBody.
class TXLReportGrid : public TGridTools {
    Q_OBJECT

public:
    explicit TXLReportGrid(QWidget* parent = nullptr);
    ~TXLReportGrid() override;

    // The folder that multiple export and import start in.
    QString LastMultiDir;

    int Execute() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void BeforeOperation(int& code, QVariant& key) override;
    void UpdateMenus() override;

    // "Множественный экспорт отчетов" and "Множественный импорт отчетов";
    // false when cancelled or stopped (the reason shown).
    bool ExportMarked();
    bool ImportFolder();

    QAction* MultiImportItem() const { return multiImport_; }
    QAction* MultiExportItem() const { return multiExport_; }

private:
    QList<int> MarkedIds() const;

    QMenu* utils_;
    QAction* multiImport_;
    QAction* multiExport_;
};

// Opens the list for the user's rights of the group (one window at a
// time, brought to the front when open); without the view right says "Нет
// прав на просмотр". Either failure hides the calling action.
bool OpenXLReportList(QAction* caller, const QString& rightsGroup);
