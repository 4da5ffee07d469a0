#pragma once

#include "libmain/forms/childformavto.h"

#include <QList>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

// The card of one formula: its text with a status line (caret, modified,
// insert or overwrite, the last syntax error), its dates and, on a page of
// their own, the selectors that pick it for an employee. Saving reads the
// whole text as the calculator would and refuses a text it cannot read, and
// refuses a second formula of the code for the same selectors.
class TFormForml : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormForml(QWidget* parent = nullptr);

    QTabWidget* Pages() const { return pages_; }
    QPlainTextEdit* Editor() const { return editor_; }
    QLabel* CaptionLine() const { return captionLine_; }
    // 0 caret, 1 modified, 2 insert or overwrite, 3 the last syntax error.
    QLabel* StatusPanel(int index) const { return status_.at(index); }
    QLineEdit* SelectorEdit(const QString& field) const;
    QLineEdit* BegDateEdit() const { return begDate_; }
    QLineEdit* EndDateEdit() const { return endDate_; }

    QString GetBaseCaption() const override;
    void BindControls() override;
    void ApplyModeToControls() override;
    bool CanSave() override;
    bool ApplyRec(int state, TTableRec* rec) override;

    void UpdateStatus();
    // Checks and writes the formula, keeping the card open (Ctrl+S).
    bool SaveText();
    QAction* ActSave() const { return actSave_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WriteControls(TTableRec& rec) const;
    void UpdateCaptionLine();

    QTabWidget* pages_;
    QWidget* textPage_;
    QWidget* selectorPage_;
    QPlainTextEdit* editor_;
    QLabel* captionLine_;
    QList<QLabel*> status_;
    QLineEdit* begDate_;
    QLineEdit* endDate_;
    QLabel* lastChange_;
    QList<QLineEdit*> selectors_;
    QAction* actSave_;
};
