#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class TZpCalculator;

// "Настройка калькулятора": the user's global formula variables, the
// catalogue of task-parameter names and the most server sessions a
// program's calculation opens. Changes stay in the window until saved; a
// cancelled window reads the catalogue again.
class TCalcSetForm : public QDialog {
public:
    TCalcSetForm(TZpCalculator& calculator, bool showParams, bool canChange, QWidget* parent = nullptr);

    // Writes the catalogue, the user variables and the session limit
    // (when changed here); false (the window stays) when one is refused.
    bool Save();
    void accept() override;
    void reject() override;

    // The buttons of the variables page.
    void AddVariable();
    void ChangeVariable();
    void DeleteVariable();
    // The buttons of the parameters page, on the list last entered.
    void AddParam();
    void ChangeParam();
    void DeleteParam();

private:
    struct Var {
        QString Name;
        QString Description;
        bool IsSystem = false;
    };
    void LoadVariables();
    void LoadSessions();
    void LoadParams();
    void SelectVariable(int row);
    void StoreDescription();
    bool NameExists(const QString& name, int except) const;
    void EnterParamList(int parNum);
    void ShowParam();
    QListWidget* CurrentParamList() const;

    TZpCalculator& calculator_;
    bool canChange_;
    QList<Var> vars_;
    int changeId_ = 0;
    int currentVar_ = -1;
    int currentParList_ = 0;
    bool paramsChanged_ = false;
    QTabWidget* pages_;
    QListWidget* eListVar_;
    QPlainTextEdit* eInfoVar_;
    QPushButton* btnAddVar_;
    QPushButton* btnDelVar_;
    QPushButton* btnChangeVar_;
    QListWidget* eListP_[3];
    QPlainTextEdit* eInfoPar_;
    QStatusBar* parStatus_;
    QLabel* parPanels_[3];
    QPushButton* btnAddPar_;
    QPushButton* btnDelPar_;
    QPushButton* btnChangePar_;
    QSpinBox* eSessions_;
    int sessionsRead_ = 0;
};

// "Параметр задания кодов Н/У": one element of the catalogue, added
// (parIndex -1) or changed.
class TSetParNUForm : public QDialog {
public:
    TSetParNUForm(int parNum, int parIndex, bool change, QWidget* parent = nullptr);
    void accept() override;

private:
    int parNum_;
    int parIndex_;
    bool change_;
    QLineEdit* eTitle_;
    QLineEdit* eSuff_;
    QLineEdit* eFrml_;
    QPlainTextEdit* eInfo_;
    QLabel* lExc_;
    QPushButton* btnOk_;
};

// Opens the settings modally; true when they were saved. Read-only for a
// user without the payroll right of calculation settings.
bool OpenCalcSettings(TZpCalculator& calculator, bool showParams);
bool EditParamElement(int parNum, int parIndex, bool change);
// The settings of the program's calculator with the parameters page.
bool ShowCalcSettings();
