#pragma once

#include "libmain/print/xlreports/gui/xlobjectsimple.h"
#include "payroll/sheets/registryfiles/excelregistry.h"

#include <QDialog>

class QLineEdit;
class TMonthYearEdit;

// "Печать реестра (Excel)": the month of the registry and the two persons
// entitled to the first signature (post and name each). The four texts are
// kept in the program's settings, section "FormReestrExcel"; "Печать"
// writes them back.
class TFormReestrExcel : public QDialog {
    Q_OBJECT

public:
    explicit TFormReestrExcel(QWidget* parent = nullptr);

    TMonthYearEdit* EPeriod() const { return period_; }
    QLineEdit* EDol1() const { return dol1_; }
    QLineEdit* ESignat1() const { return signat1_; }
    QLineEdit* EDol2() const { return dol2_; }
    QLineEdit* ESignat2() const { return signat2_; }

    // The texts from the settings and the month of period.
    void Load(TDateTime period);
    TRegistryExcelChoice Choice() const;
    void accept() override;

private:
    TMonthYearEdit* period_;
    QLineEdit* dol1_;
    QLineEdit* signat1_;
    QLineEdit* dol2_;
    QLineEdit* signat2_;
};

// "Реестр для зачисления денежных средств" of the payroll program ("Wgbk"):
// the registry with its total, month and signatures, filled into the
// users' template (lines band "range_lst" of source "QLst"); the values
// go into the page footers as well, so every page is signed. Printing asks
// the month and the signatures first.
class TRepReestrExcel : public TXLObjectSimple {
public:
    TRepReestrExcel();

    int RegistryKey = 0;
    QWidget* DialogParent = nullptr;

    bool Print(bool toPrinter, bool showDialog) override;
};

// The registry form of the bank ("Реестр для АЛЬФА-Банка", or with
// Additional the workbook saved as a file beside it) under the
// workstation's label.
class TRepReestr : public TXLObjectSimple {
public:
    explicit TRepReestr(bool additional = false);

    static QString MainName();
    static QString AdditionalName();

    // Finds the template; true when its workbook is not empty.
    bool HasTemplate();
    // Fills the engine with the registry's data.
    void Prepare(const TRegistryWorkbookData& data);
    // The extension the filled workbook takes: "xlsm" when the template
    // holds macros, else "xlsx".
    QString Extension();
};

// "Реестр для АЛЬФА-Банка", kind 1: prints the bank's form of the registry
// and, when the additional template is there, saves the additional workbook
// into a folder the clerk chooses (kept under "ALFABankDir" of section
// "GridBankExportHdr_print") and says "Файлы созданы". "Нет шаблона"
// without the main template. True when the form was printed.
bool PrintAlfaBankRegistry(int registryKey);
