#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/settings/gui/fontsettings.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TFldCheckBox;
class TFldComboBox;
class TFldEdit;
class TRepCfg;
class TTableRec;

// "Параметры печати. " + the report's caption: the settings of a registered
// report on a record of the dialog's own (nothing is written to a table).
// OK copies the record back into the report's settings; saving them is the
// caller's business. Choosing a printer makes it the recorder's current one
// and starts its paper from "По умолчанию"; the printer current when the
// dialog was made is current again when it goes.
// Component names: ELMargin, ETMargin, EDocCount, LBlankCount, EBlankCount,
// ECountFromUser, PPrinter (EPrinterIndex, EPaperSize), EOrientation,
// PDateFmt (EDateFmt), BtnFont, BtnOk, BtnCancel.
class TFormRepCfg : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormRepCfg(QWidget* parent = nullptr);
    ~TFormRepCfg() override;

    // Binds the dialog to the registered report of that name (Exception
    // "Отчет X не найден" when none) and makes a fresh record.
    virtual void SetReport(const QString& name);
    TRepCfg* Report() const { return report_; }

    TTableRec* GetRec() const override { return record_.get(); }
    void BindControls() override;
    void ApplyModeToControls() override;
    // Loads the record from the report, then opens as a card does.
    void OpenWith(int mode, TTableRec* rec) override;
    // The card's checks, then the record goes back into the report.
    bool CheckAll() override;

    QLabel* LBlankCount() const { return lBlankCount_; }
    TFldEdit* EBlankCount() const { return eBlankCount_; }
    QWidget* PDateFmt() const { return pDateFmt_; }
    QWidget* PPrinter() const { return pPrinter_; }
    TFldComboBox* EOrientation() const { return eOrientation_; }
    QPushButton* BtnFont() const { return btnFont_; }

protected:
    virtual std::unique_ptr<TTableRec> CreateRecord();
    virtual void DefineFields(TTableRec& rec);
    virtual void LoadRecord(TTableRec& rec);
    virtual void StoreRecord(TTableRec& rec);

private:
    void FillPapers();
    void PrinterChosen();

    TRepCfg* report_ = nullptr;
    std::unique_ptr<TTableRec> record_;
    int startPrinter_ = -1;
    TFldEdit* eBlankCount_;
    QLabel* lBlankCount_;
    QWidget* pPrinter_;
    TFldComboBox* ePrinterIndex_;
    TFldComboBox* ePaperSize_;
    TFldComboBox* eOrientation_;
    QWidget* pDateFmt_;
    QPushButton* btnFont_;
};

// "Шрифты. " + the report's caption + ".": the blank font and the data font
// of a report. A font marked "По умолчанию" is the report form's own and is
// not kept; "ОК" keeps the other fonts in the report's section (font keys
// "BlankFont" and "DataFont") and removes the keys of the default ones.
// Component names: EBlankFont, BtnBlankFont, CbBlankDefault, EDataFont,
// BtnDataFont, CbDataDefault, BtnOk, BtnCancel.
class TDocFontForm : public QDialog {
    Q_OBJECT

public:
    explicit TDocFontForm(const QString& reportName, QWidget* parent = nullptr);
    ~TDocFontForm() override;

    void accept() override;

private:
    struct FontRow {
        const char* key;
        TLwFont defaultFont;
        TLwFont font;
        QLineEdit* text = nullptr;
        QToolButton* choose = nullptr;
        QCheckBox* isDefault = nullptr;
    };
    void ShowRow(FontRow& row);

    QString section_;
    FontRow blank_;
    FontRow data_;
};

// The fonts dialog of a report; true when "ОК" kept its choice.
bool ShowDocFonts(const QString& reportName, QWidget* parent = nullptr);

// Reads a font group of the report settings over font; true when the
// section keeps one under that prefix.
bool ReadReportFont(const QString& section, const QString& prefix, TLwFont& font);
