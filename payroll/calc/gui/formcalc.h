#pragma once

#include "payroll/calc/zpcalculator.h"

#include <QDialog>
#include <QElapsedTimer>

#include <memory>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;

// The window every payroll calculation runs in: the stage, the employee,
// one progress for all workers, the messages of the run, "Прервать" while
// it runs and "Закрыть" after. It owns the program's calculator and keeps
// the listing until the next run.
class TFormCalc : public QDialog {
public:
    enum Mode { OneEmployee = 0, KeyList = 1, BatchEvaluation = 5 };

    explicit TFormCalc(QWidget* parent = nullptr);
    ~TFormCalc() override;

    TZpCalculator& Calculator() { return *calculator_; }
    // Empties the labels, progress and listing for the next run.
    void Reset();
    // The run the next showing starts.
    void SetRun(Mode mode, const std::vector<int>& keys, int clcID);
    // The batch evaluation the next showing starts: the formula of type
    // cType for code nuCode per key, its values into values (kept by the caller).
    void SetBatch(const std::vector<int>& keys, int cType, std::vector<double>& values, int clcID, int nuCode);
    bool Running() const { return running_; }
    // Runs finished since the window was made.
    int RunsFinished() const { return runsFinished_; }
    int Result() const { return result_; }
    // The run's messages as saved: one message per line.
    QString ListingText() const;
    // Saves the listing to the file; false (with the error shown) on failure.
    bool SaveListing(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void StartRun();
    void CancelClicked();
    void SaveClicked();
    void ShowTime();

    std::unique_ptr<TZpCalculator> calculator_;
    QLabel* labTabN_;
    QLabel* labDo_;
    QProgressBar* prBar_;
    QPlainTextEdit* rList_;
    QToolButton* btnSave_;
    QPushButton* btnCancel_;
    QStatusBar* statusBar_;
    QLabel* panelTotal_;
    QLabel* panelDone_;
    QLabel* panelTime_;
    QTimer* timer_;
    Mode mode_ = KeyList;
    std::vector<int> keys_;
    int clcID_ = 0;
    int cType_ = 0;
    int nuCode_ = 0;
    std::vector<double>* values_ = nullptr;
    int total_ = 1;
    int result_ = 0;
    bool running_ = false;
    int runsFinished_ = 0;
    bool started_ = false;
    QElapsedTimer startTime_;
};

// The program's run window, created on first use and reset.
TFormCalc& EnsureCalcForm();
TZpCalculator& GetCalculator();
// Frees the window (program end; tests).
void FreeCalcForm();

// Calculates one employee / the keys in the run window, shown modally;
// answers the number of employees started.
int RunCalcForEmp(int empKey, int clcID);
int RunCalcForKeys(const std::vector<int>& keys, int clcID);
// Calculates the employees of the current place (list empty), of the keys
// (listIsKeys) or of the subdivisions of list that have no calculation mark
// of the month and calculation yet (with onlyClosed: that are not closed).
// No one left and not showWhenEmpty: true without a window. Else the run;
// true unless it was interrupted.
bool RunCalcForSelection(int clcID, const QString& list, bool onlyClosed, bool showWhenEmpty, bool listIsKeys);
// Evaluates the formula of type cType for code nuCode once per employee of
// keys in the run window, shown modally: values gets one value per key.
// False when the evaluation failed (a formula that does not read, an error).
bool RunBatchEvaluation(const std::vector<int>& keys, int cType, std::vector<double>& values, int clcID, int nuCode);
