#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/print/engine/template/frreport.h"

#include <QString>

#include <memory>

#include <functional>

class QAction;
class TPlatformPrinter;
class QCheckBox;
class QMenuBar;
class TLwQuery;

// Shows the print dialog of a template report's print run on the printer;
// false when the user cancelled. Tests replace it; an empty one restores
// the platform's dialog. Answers the previous one.
using TFrPrintDialog = std::function<bool(TPlatformPrinter& printer)>;
TFrPrintDialog SetFrPrintDialog(TFrPrintDialog runner);

// The base window of the reports laid out in a template ("Отчет"): a card
// used as a dialog. "Просмотр" (the card's OK) previews and the window stays
// open, "Печатать" (F5) prints, "Настройка" → "Редакция" opens the template
// in the desktop's text editor. The derived window names its template
// (TemplateName, a file of the templates folder) and gathers its data in
// BeforeRun; CanRun may ask the user for parameters first.
//
// The templates folder is the print settings' "Каталог шаблонов отчетов"
// ("Reports" unless changed); a relative folder is found beside the program
// whatever the current folder is. The "Диалог печати" check is kept per
// window class in the database settings, section "Reports", key: the class
// name without its leading "T" followed by "_DialogPrint".
class TFormFrCust : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormFrCust(QWidget* parent = nullptr);
    ~TFormFrCust() override;

    QString TemplateName;
    // The settings key prefix: the class name without the leading "T".
    QString IniKey() const { return iniKey_; }
    TFrReport& Report() { return *report_; }
    QCheckBox* EShowPrintDialog() const { return eShowPrintDialog_; }
    QPushButton* BtnPrint() const { return btnPrint_; }
    QAction* NDesign() const { return nDesign_; }
    TLwQuery& Query() { return *query_; }

    // The three runs; the current folder is the program's own during each
    // and the old one again afterwards, also when the run fails.
    void DoPreview();
    void DoPrint();
    void DoDesign();

    virtual QString GetTemplatePath() const;

    TTableRec* GetEditRec() const override;
    void AfterCloseQuery(bool& canClose) override;

    // The settings key of a window class's print-dialog flag.
    static QString DialogPrintKey(const QString& iniKey) { return iniKey + QStringLiteral("_DialogPrint"); }

protected:
    // Called with the concrete class's name, once it is known (the derived
    // constructor): reads the window's print-dialog setting.
    void SetIniKey(const QString& className);

    virtual void EnterProgramDir();
    virtual void LeaveProgramDir();
    virtual bool BuildPages();
    virtual void RunPrint();
    virtual void RunPreview();
    virtual void RunDesigner();
    virtual bool LoadTemplate();
    virtual void AfterLoad() {}
    virtual void ApplyPrintDialog();
    virtual void RestorePrintDialog();
    // Gathers the data and sets the report's variables; after the template
    // is loaded, before AfterLoad.
    virtual void BeforeRun() {}
    // Asked first in every run; false stops it silently.
    virtual bool CanRun() { return true; }

    void keyPressEvent(QKeyEvent* event) override;

private:
    // The preview and the print runs; false when nothing was built.
    bool RunPages(bool toPrinter);
    void PrintClick();
    void DesignClick();
    void PrintDialogClick(bool on);

    std::unique_ptr<TFrReport> report_;
    std::unique_ptr<TTableRec> ownRec_;
    std::unique_ptr<TLwQuery> query_;
    QPushButton* btnPrint_ = nullptr;
    QCheckBox* eShowPrintDialog_ = nullptr;
    QMenuBar* mainMenu_ = nullptr;
    QAction* nDesign_ = nullptr;
    QString iniKey_;
    QString savedDir_;
    bool savedPrintDialog_ = true;
};
