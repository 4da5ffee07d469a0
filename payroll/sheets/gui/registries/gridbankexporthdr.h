#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"
#include "payroll/sheets/registries/bankregistry.h"

#include <functional>
#include <set>

class QComboBox;
class QLabel;
class QTabWidget;
class TDateEdit;
class TFltNumeric;
class TGridBankExportLst;
class TLwEditCustom;
class TMonthYearEdit;
class TRepMenuItem;

// "Реестр перечислений в банк": the registries with their sums and line
// counts (a registry without a place one row per place of its employees),
// the home of every registry operation: the card, closing and opening,
// the exports (registered by name, see bankexportactions.h) and the
// history of saves.
class TGridBankExportHdr : public TGridTools {
    Q_OBJECT

public:
    explicit TGridBankExportHdr(QWidget* parent = nullptr);

    QAction* BtnCloseBE() const { return btnCloseBE_; }

    void PrepareQuery() override;
    void DoAfterOpen() override;
    void SetFieldFormats(TLwDataSet* dataSet) override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    QDialog* CreateCardForm(int code) override;
    bool RunCard(int code, QDialog* card) override;
    void InitCardForm(int code, QDialog* card) override;
    void BeforeOperation(int& code, QVariant& key) override;
    bool DoOperation(int code, QVariant& key) override;
    void ActionStateChanging(QAction* action, bool& enabled) override;

    // Closes an open registry or opens a closed one, asked first.
    void CloseOrOpen();
    // Runs the export registered under name with the current row (and the
    // output kind and report of a report item).
    void RunExport(const QString& name, bool needsRows, int kind = 0, const QString& reportName = QString());
    void ShowSaveHistory();

private:
    int CurrentId() const;
    bool CurrentClosed() const;
    void UpdateCloseButton();
    QAction* AddExportItem(QMenu* menu, const char* name, const QString& caption, bool needsRows);
    // A report item with a sub-item per output kind, each running the
    // export of name with its kind.
    TRepMenuItem* AddReportItem(QMenu* menu, const char* name, const QString& caption, const QString& report,
                                const std::set<int>& kinds);
    std::function<void(TRepMenuItem&)> ReportHandler(const QString& name);

    TRegistryContext context_;
    bool hasVedPer_ = true;
    TFltNumeric* fltBankSum_ = nullptr;
    QAction* btnCloseBE_ = nullptr;
    QAction* btnSave_ = nullptr;
    QAction* btnForBank_ = nullptr;
    int newRegistry_ = 0; // the registry the running card was added with
};

// "Реестр экспорта в банк": the header of one registry, its total and its
// lines on the page "Работники". The period follows the date unless set by
// hand; the comments typed before are offered again.
class TFormBankExport : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormBankExport(QWidget* parent = nullptr);

    QLabel* LSum() const { return lSum_; }
    QComboBox* EComm() const { return eComm_; }
    TDateEdit* ERegDate() const { return eRegDate_; }

    QString GetBaseCaption() const override { return QStringLiteral("Реестр экспорта в банк"); }
    // A registry written when "Добавить" was pressed: its card may be
    // cancelled, which gives its sheets back and removes it.
    void SetNewRegistry(bool on);
    TActionSet AdjustModeSet(const TActionSet& set) const override;
    void SetRec(TTableRec* rec) override;
    void BindControls() override;
    bool CanSave() override;
    TPageFormClass PageFormClass(int index) const override;

    // The remembered comments, newest first (at most 32).
    static QStringList RememberedComments();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowSum();
    void DateEntered();
    void DateLeft();
    void PageCreated();

    TDateEdit* eRegDate_ = nullptr;
    TMonthYearEdit* eVedPer_ = nullptr;
    QComboBox* eComm_ = nullptr;
    TLwEditCustom* eBud_ = nullptr;
    QWidget* pBank_ = nullptr;
    QLabel* lSum_ = nullptr;
    QTabWidget* pages_ = nullptr;
    TDateTime enteredDate_;
    bool hasVedPer_ = true;
    bool newRegistry_ = false;
};

// Opens the registry list as a window of the main window, or brings the
// one open to the front.
void ShowBankExportList(QWidget* mainForm);
// Hooks the registries into the main window's menu ("Экспорт в банк").
void RegisterBankRegistryCommands();
