#pragma once

#include "libmain/print/xlreportpoints.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QSpinBox;
class QWidget;

// "Выбор отчета": one of the reports of an entry point, the copies, and
// how to run it ("Показать", "Печать", "Печать..." with the print dialog).
// In select-only mode the print panel is hidden and the first button reads
// "Выбрать". With more than one report the report chosen last at the point
// comes preselected (program settings, section "FormSelReport", key
// PointID + "_Last_Report"). Component names: eReport, eCopyCount, BtnOk,
// BtnPrint, BtnDialog, BntCancel, PanelPrint.
class TFormSelReport : public QDialog {
    Q_OBJECT

public:
    explicit TFormSelReport(QWidget* parent = nullptr);

    void Setup(const QString& pointID, const QList<TXLReportObjectItem>& reports, bool selectOnly);

    int ChosenID() const { return chosenId_; }
    int Copies() const { return copies_; }
    bool PrintPressed() const { return print_; }
    bool DialogPressed() const { return dialog_; }

    QComboBox* EReport() const { return eReport_; }
    QSpinBox* ECopyCount() const { return eCopyCount_; }
    QPushButton* BtnOk() const { return btnOk_; }
    QPushButton* BtnPrint() const { return btnPrint_; }
    QPushButton* BtnDialog() const { return btnDialog_; }

    void accept() override;

private:
    void ShowCopies();

    QString pointId_;
    QList<TXLReportObjectItem> reports_;
    QComboBox* eReport_;
    QSpinBox* eCopyCount_;
    QWidget* panelPrint_;
    QPushButton* btnOk_;
    QPushButton* btnPrint_;
    QPushButton* btnDialog_;
    QPushButton* btnCancel_;
    bool copiesEdited_ = false;
    bool filling_ = false;
    int chosenId_ = 0;
    int copies_ = 1;
    bool print_ = false;
    bool dialog_ = false;
};
