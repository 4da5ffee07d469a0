#pragma once

#include "payroll/sheets/registryfiles/beoptions.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTabWidget;

// "Строка заголовка": one title line of the file, its text and value.
class TBETitStrForm : public QDialog {
    Q_OBJECT

public:
    explicit TBETitStrForm(QWidget* parent = nullptr);
    QLineEdit* LineEdit() const { return line_; }
    QLineEdit* ValueEdit() const { return value_; }

private:
    QLineEdit* line_;
    QLineEdit* value_;
};

// "Настройка сохранения в файл": the layout of the fixed-width registry file
// on three pages, "Общие" (separators, total line), "Колонки" (which columns,
// where, how wide, in which order) and "Строки заголовка". It works on the
// options loaded when it opens; OK writes them back unless another user
// saved meanwhile (then it says so and keeps the form open).
class TBEOptionsForm : public QDialog {
    Q_OBJECT

public:
    // Loads the options afresh; throws Exception when they cannot be read.
    explicit TBEOptionsForm(QWidget* parent = nullptr);

    const TBEOptions& Options() const { return options_; }
    // The options as the pages now show them.
    TBEOptions Edited() const;

    void accept() override;

private:
    void FillColumns();
    void FillTitles();
    void UpdateMarkButton();
    void ToggleMark(int row);
    void ShowAll();
    void MoveRow(QTableWidget* grid, int delta);
    void ColumnCellChanged(QTableWidgetItem* item);
    void OpenTitleCard(int row);

    TBEOptions loaded_;
    TBEOptions options_;
    QTabWidget* pages_;
    QLineEdit* decimal_;
    QLineEdit* thousands_;
    QLineEdit* totalStr_;
    QCheckBox* totalProp_;
    QTableWidget* columns_;
    QPushButton* mark_;
    QTableWidget* titles_;
    bool filling_ = false;
};

// The list's "Настройка сохранения...": the editor, modal.
void ShowBankExportOptions(QWidget* parent);
