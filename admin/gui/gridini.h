#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

class QLineEdit;

// The card "Изменение отмеченных": the one value that a settings row (or
// every marked row) gets.
class TFormIniChgSel : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormIniChgSel(QWidget* parent = nullptr);

    QLineEdit* EValue() const { return eValue_; }

    QString GetBaseCaption() const override;
    void BindControls() override;
    void ApplyModeToControls() override;
    bool CanSave() override;

private:
    QLineEdit* eValue_;
};

// "Значения по умолчанию": the settings values the programs keep in the
// database, with the computer and file each belongs to. "Изменить" changes
// the current row's value; "Изменить отмеченные" gives the marked rows (or
// the current one when none is marked) one value, all of them or none.
class TGridIni : public TGridTools {
    Q_OBJECT

public:
    explicit TGridIni(QWidget* parent = nullptr);

    QAction* BtnChgSel() const { return btnChgSel_; }

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    // "Изменить отмеченные": the value is asked in the card; true when rows
    // were changed.
    bool ChangeMarked();

private:
    QAction* btnChgSel_;
};
