#pragma once

#include "libmain/print/engine/gridprintparms.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

// "Параметры печати": edits a grid print set. The set changes on OK; "По
// умолчанию" resets it to the program's defaults at once (kept even when
// the dialog is cancelled afterwards); "Печать" prints with the values on
// the screen and leaves the set as it was. Choosing a printer makes it the
// recorder's current printer for as long as the dialog is open.
// Component names are the settings': ECaption, ETotText, ETotFrmt,
// ECurDatText, ERepeatFirstColumn, ECutColumn, EIsShowPreview,
// EIsLargeCaption, EPagination, ETotals, ECurrentDateOptions,
// EDirectToPrinter, ECaptionBMargin, EBetweenLine, EPaperSize,
// EPrinterIndex, EDetailAutoHeight, EByPageWidth, ELMargin, ERMargin,
// ETMargin, EBMargin, EOrientation, ECurrentDatePosition,
// ECurrentDateAlignment, EPgNmbPosition, EPgNmbAlignment, EDrawType,
// EPrnDirTmp, EPrintSqlCaption; buttons BtnOk, BtnCancel, BtnDefault,
// BtnPrinter, BtnPrint (with BtnPrintAll and BtnPrintSel when both ways
// are offered).
class TGridPPForm : public QDialog {
    Q_OBJECT

public:
    // printSelected, printAll: the window's ways to print (either may be
    // empty); isDefaultSet: the program's default set is edited.
    TGridPPForm(TGridPrintParms& parms, std::function<void()> printSelected, std::function<void()> printAll,
                bool isDefaultSet, QWidget* parent = nullptr);
    ~TGridPPForm() override;

    void ShowParms(const TGridPrintParms& parms);
    // The controls' values over parms.
    void StoreParms(TGridPrintParms& parms) const;

    void accept() override;

private:
    void FillPapers();
    void PrinterChosen();
    void RunPrint(bool selected);

    TGridPrintParms& parms_;
    TGridPrintParms shown_;
    std::function<void()> printSelected_;
    std::function<void()> printAll_;
    bool isDefaultSet_;
    int startPrinter_ = -1;
    QLineEdit* eCaption_;
    QComboBox* eOrientation_;
    QComboBox* ePaperSize_;
    QComboBox* ePrinterIndex_;
    QCheckBox* eRepeatFirstColumn_;
    QCheckBox* eIsShowPreview_;
    QCheckBox* eDirectToPrinter_;
    QCheckBox* ePrintSqlCaption_;
    QCheckBox* eCutColumn_;
    QCheckBox* eDetailAutoHeight_;
    QCheckBox* eIsLargeCaption_;
    QCheckBox* eByPageWidth_;
    QGroupBox* templates_;
    QLineEdit* ePrnDirTmp_;
    QComboBox* ePgNmbPosition_;
    QComboBox* ePgNmbAlignment_;
    QCheckBox* ePagination_;
    QLineEdit* eTotText_;
    QLineEdit* eTotFrmt_;
    QCheckBox* eTotals_;
    QComboBox* eCurrentDatePosition_;
    QLineEdit* eCurDatText_;
    QComboBox* eCurrentDateAlignment_;
    QCheckBox* eCurrentDateOptions_;
    QSpinBox* eLMargin_;
    QSpinBox* eRMargin_;
    QSpinBox* eTMargin_;
    QSpinBox* eBMargin_;
    QSpinBox* eCaptionBMargin_;
    QSpinBox* eBetweenLine_;
    QComboBox* eDrawType_;
    QToolButton* btnPrint_;
};

// The dialog over parms; true on OK (the values are then in parms; saving
// them is the caller's business).
bool ShowGridPrintParams(TGridPrintParms& parms, std::function<void()> printSelected = {},
                         std::function<void()> printAll = {}, QWidget* parent = nullptr);

// "Параметры печати таблиц": the program's default set, saved on OK.
bool EditDefaultGridPrintParms(QWidget* parent);
