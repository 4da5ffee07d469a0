#pragma once

#include "davoruz/certs/certlines.h"
#include "davoruz/core/gui/inccardform.h"

#include <QMap>

class QCheckBox;
class QLabel;
class QSpinBox;
class QTabWidget;
class QToolBar;
class TFldEdit;
class TRepMenuItem;

namespace davoruz {

class TGridIncDocLst;

// "Справка о доходах": one income certificate with the six sections of the
// 2-NDFL form on pages. The line grids of sections 3, 4 and 6 work on lines
// held by the card; a posted line recomputes the totals of section 5 at
// once. OK writes the certificate, its lines and its totals in one
// transaction (with the payroll tasks of an incoming certificate when the
// current place is a payroll place); Cancel leaves the stored certificate
// as it was. Another user's open editor refuses the edit with his name.
class TFormDoc : public TIncCardForm {
    Q_OBJECT

public:
    explicit TFormDoc(QWidget* parent = nullptr);

    QTabWidget* Pages() const { return pages_; }
    QSpinBox* EYear() const { return eYear_; }
    QCheckBox* EResident() const { return eResident_; }
    TFldEdit* Edit(const QString& field) const { return edits_.value(field.toLower()); }
    QLabel* Caption(const QString& field) const { return captions_.value(field.toLower()); }
    TGridIncDocLst* LinesGrid(int section) const;
    TCertLines& Lines() { return lines_; }
    QToolBar* ButtonBar() const { return bar_; }
    TRepMenuItem* ReportItem() const { return report_; }

    QString GetLockKind(TTableRec* rec) const override;
    void BindControls() override;
    bool CheckAll() override;
    void UpdateButtons() override;

protected:
    // The totals of the lines, on the certificate.
    void BeforeWriteRec(TTableRec* rec) override;
    // The lines, and the payroll's tasks of an incoming certificate.
    bool WriteLines(int state, TTableRec* rec) override;
    // The lines as written (with their keys).
    void AfterWriteLines(TTableRec* rec) override;

private:
    TFldEdit* AddField(QWidget* page, class QGridLayout* grid, int row, const QString& caption, const char* field,
                       int column = 0);
    void YearChanged(int year);
    void LinesPosted();
    void PrintForm(int kind);
    int DocKey() const;

    TCertLines lines_;
    QTabWidget* pages_;
    QSpinBox* eYear_;
    QCheckBox* eResident_;
    QToolBar* bar_;
    TRepMenuItem* report_ = nullptr;
    QMap<QString, TFldEdit*> edits_;
    QMap<QString, QLabel*> captions_;
    QList<TGridIncDocLst*> grids_;
};

} // namespace davoruz
