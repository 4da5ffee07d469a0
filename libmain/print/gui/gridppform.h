#pragma once

#include "libmain/print/gridprintparms.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// "Параметры печати": the title, the filter in the title, the orientation,
// the margins, whether columns are cut at the page edge and whether totals
// are printed. The parameters change only on OK.
// Component names: ECaption, EFilterInTitle, EOrientation, ELeftMargin,
// ETopMargin, ERightMargin, EBottomMargin, ECutColumns, ETotals, BtnOk,
// BtnCancel.
class TGridPPForm : public QDialog {
    Q_OBJECT

public:
    explicit TGridPPForm(QWidget* parent = nullptr);

    void ShowParms(const TGridPrintParms& parms);
    // The controls' values over parms (what the form does not edit stays).
    void StoreParms(TGridPrintParms& parms) const;

private:
    QLineEdit* eCaption_;
    QCheckBox* eFilterInTitle_;
    QComboBox* eOrientation_;
    QSpinBox* eLeft_;
    QSpinBox* eTop_;
    QSpinBox* eRight_;
    QSpinBox* eBottom_;
    QCheckBox* eCutColumns_;
    QCheckBox* eTotals_;
};

// Edits the parameters in the dialog (run through the modal seam); true on
// OK, the parameters then hold the changes.
bool ShowPrintParamsDialog(TGridPrintParms& parms, QWidget* parent);

// "Параметры печати таблиц": edits the defaults every table starts from and
// saves them on OK.
bool EditDefaultGridPrintParms(QWidget* parent);
