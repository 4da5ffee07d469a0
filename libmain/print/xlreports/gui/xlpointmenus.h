#pragma once

#include "libmain/print/xlreportpoints.h"
#include "libmain/print/xlreports/xlobject.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QMenu;
class TFormXLReport;

// A control of a window bound to an entry point: a menu item or tool-bar
// action (QAction) or a button (QAbstractButton). In menu mode it carries
// the point's reports as a menu (a button opens it as a pop-up menu): with
// the run window one item per report, else per report "Показ", "Печать"
// and "Настройка" (the choice dialog for that report). Otherwise a click
// opens the report choice ("Выбор отчета"; with the run window and one
// report that report at once). Before a run OnBeforeRun lets the window put
// its current values into Params (and clear Continue to stop).
class TXLPointControlItem : public QObject {
    Q_OBJECT

public:
    TXLPointControlItem(TXLReportPointItem& point, QObject* control);
    ~TXLPointControlItem() override;

    TXLReportPointItem& Point() const { return point_; }
    QObject* Control() const { return control_; }
    QString ControlName, ControlClass, FormName, FormClass;

    bool AsMenu = false;
    bool UseForm = false;
    bool Busy = false;
    bool Continue = true;
    QList<TXLReportObjectItem> Reports;
    TXLPointParamData Params;
    std::function<void(TXLPointControlItem&)> OnSelect;
    std::function<void(TXLPointControlItem&)> OnExecute;
    std::function<void(TXLPointControlItem&)> OnBeforeRun;
    QMenu* PopupMenu() const { return popup_; }

    // The reports of the point into the control: its menu, its visibility
    // (hidden without reports when hideWhenEmpty) and its click.
    void Update(const QList<TXLReportObjectItem>& reports, bool hideWhenEmpty);
    // Loads the report and runs it: shown through the run window with
    // UseForm, else at once (printed with print). False when it did not run
    // (the reason shown).
    bool RunReport(int reportId, bool print, int copies, bool dialog);
    // The click of a control that is no menu, and "Настройка" (onlyId).
    void ChooseReport(int onlyId = 0);
    bool Prepare();
    void Execute();
    void Unprepare();
    // The report RunReport loaded (PrintFlag, Copies, PointName ... set).
    TXLObject& RunObject();

private:
    void BuildMenu(QMenu* menu);
    void ItemClicked(int kind, int reportId, int copies);
    void ButtonClicked();
    void Disconnect();

    TXLReportPointItem& point_;
    QPointer<QObject> control_;
    QMenu* popup_;
    QMenu* ownMenu_ = nullptr;
    QMetaObject::Connection click_;
    std::unique_ptr<TXLObject> runObject_;
    std::unique_ptr<TFormXLReport> runForm_;
};

// Binds the control to the point (none for an unknown point, a null control
// or without the report tables): the first binding reads the reports of all
// points. A control bound again keeps its item.
TXLPointControlItem* BindControl(const QString& pointID, QObject* control, bool hideWhenEmpty, bool asMenu = false,
                                 std::function<void(TXLPointControlItem&)> onBeforeRun = {},
                                 std::function<void(TXLPointControlItem&)> onSelect = {},
                                 std::function<void(TXLPointControlItem&)> onExecute = {});
// A window unbinds its controls before they go.
void UnbindControl(const QString& pointID, QObject* control);
// The item of a bound control; nullptr when it is not bound.
TXLPointControlItem* FindBoundControl(QObject* control);
