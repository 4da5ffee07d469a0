#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

// One list page of the pay slip settings: a grid of rows of one kind and
// the buttons of its operations. The page re-reads its rows after every
// operation that was confirmed.
class TRLPage : public QWidget {
    Q_OBJECT

public:
    // Reads the rows: each a list of cell texts and the values a card opens
    // with, the last of them the row's version.
    struct Row {
        QStringList cells;
        QList<QVariant> values;
    };
    TRLPage(const QString& name, const QStringList& captions, QWidget* parent);

    QTableWidget* Grid() const { return grid_; }
    QPushButton* BtnAdd() const { return add_; }
    QPushButton* BtnChange() const { return change_; }
    QPushButton* BtnDelete() const { return delete_; }

    std::function<QList<Row>()> ReadRows;
    // Runs operation 1 add, 2 change, 3 delete for the values of the
    // current row (empty for add); the page then reads its rows again, so
    // that what another clerk saved meanwhile is seen.
    std::function<bool(int op, const QList<QVariant>& values)> Operate;

    void Reload();
    void SetEditable(bool on, bool canAdd);

private:
    void Run(int op);
    QTableWidget* grid_;
    QPushButton* add_;
    QPushButton* change_;
    QPushButton* delete_;
    QList<Row> rows_;
};

// "Настройка печати Расчетного листка": the total codes, the codes printed
// with hours from other codes, the reference codes, the named code lists
// (only where the table keeps them) and the two sheet-number switches,
// which OK writes when the clerk changed them and nobody else did since the
// window read them. Without the payroll right "Общая настройка" everything
// is shown for viewing only.
class TRLSetForm : public QDialog {
    Q_OBJECT

public:
    explicit TRLSetForm(bool canChange, QWidget* parent = nullptr);

    QTabWidget* Pages() const { return pages_; }
    TRLPage* Page(const QString& name) const;
    QCheckBox* PrNumVed() const { return prNumVed_; }
    QCheckBox* PrNumPP() const { return prNumPP_; }

protected:
    void accept() override;

private:
    void ShowEveryTitle();
    QTabWidget* pages_;
    QCheckBox* prNumVed_;
    QCheckBox* prNumPP_;
    bool canChange_;
    bool readVed_ = false;
    bool readPP_ = false;
};

// Opens the settings window modally: in change mode with the right
// "Общая настройка", else for viewing.
void ShowPaySlipSettings(QWidget* parent = nullptr);

// The cards of the pages. Each writes its row when OK is pressed (a change
// or delete only while the row has the version the list read) and stays
// open, with the message, when the row is refused. Codes are typed or
// chosen from the codes book with the button beside the editor.
class TRLHourForm : public QDialog {
    Q_OBJECT

public:
    TRLHourForm(int mode, int src, int dst, const QString& version, QWidget* parent = nullptr);
    QLineEdit* ESrc;
    QLineEdit* EDst;

protected:
    void accept() override;

private:
    int mode_, oldSrc_, oldDst_;
    QString version_;
};

class TRLInfoForm : public QDialog {
    Q_OBJECT

public:
    TRLInfoForm(int mode, int code, int column, bool takeMax, const QString& version, QWidget* parent = nullptr);
    QLineEdit* ENU;
    QComboBox* cbType;
    QCheckBox* EIsMax;

protected:
    void accept() override;

private:
    int mode_, oldCode_;
    QString version_;
};

// "Список кодов НУ" takes a comma list of codes: typed (a list whose codes
// all exist is kept as typed; any other opens the chooser on it) or chosen
// in the chooser of codes with the button "..." (BtnCodes).

class TFormRLList : public QDialog {
    Q_OBJECT

public:
    TFormRLList(int mode, int role, const QString& codes, const QString& version, QWidget* parent = nullptr);
    QComboBox* eNuCode;
    QLineEdit* ECodes;
    QPushButton* BtnCodes;

protected:
    void accept() override;

private:
    // Checks the typed list (alwaysShow: the chooser opens in any case);
    // false when the clerk cancelled or the text is no list.
    bool ChooseCodes(bool alwaysShow);
    int mode_, oldRole_;
    QString version_;
};
