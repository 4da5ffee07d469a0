#pragma once

#include "libmain/forms/childformavto.h"
#include "payroll/defs/formulatokens.h"
#include "payroll/defs/formulavocabulary.h"
#include "payroll/defs/gui/wgbkhighlighter.h"

#include <QList>

class QAction;
class QCompleter;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTimer;
class TBracketMatcher;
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
    // The menu items and the button by object name (nFind, nReplace,
    // nFindNext, nEditorSettings, nGlobals; BtnRange).
    QAction* MenuAction(const QString& name) const;
    QPushButton* BtnRange() const { return btnRange_; }
    // "Настройка" / "Редактора": the look of the editor.
    void EditSettings();

    TSynWgbkSyn* Highlighter() const { return highlighter_; }
    const TFormulaVocabulary& Vocabulary() const { return vocabulary_; }
    const TWgbkEditorSettings& EditorSettings() const { return settings_; }
    TBracketMatcher* BracketMatcher() const { return brackets_; }
    // Rebuilds the word lists, the completion and the hints from the
    // dictionaries, then reads the editor settings.
    void BuildVocabulary();
    // Ctrl+Space: the local variables and the language's words that begin
    // with the word at the caret.
    void ShowCompletion();
    QCompleter* Completer() const { return completer_; }
    // Ctrl+Shift+Space, and 600 ms after "(": the arguments of the call the
    // caret stands in, the current one bold.
    void ShowArgumentHint();
    QLabel* ArgumentHint() const { return argHint_; }
    // A click: what the word under the caret is, while hints are on.
    void ShowWordHint();
    QLabel* WordHint() const { return wordHint_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void FormShow() override;

private:
    void WriteControls(TTableRec& rec) const;
    void UpdateCaptionLine();
    QStringList StampedValues(TTableRec& rec) const;
    void InsertCompletion(const QString& insert);
    void ShowPopupLabel(QLabel* label, const QString& html);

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
    // The selectors and dates as the record was bound: a change to them
    // or to the text stamps the write.
    QStringList loaded_;
    QAction* actSave_;
    QAction* actGlobals_;
    QPushButton* btnRange_;
    TSynWgbkSyn* highlighter_;
    TBracketMatcher* brackets_;
    // The tokens of the line the bracket matcher read last: a line of many
    // brackets is read once, not once for every bracket passed.
    struct {
        int Block = -1;
        int Revision = -1;
        QList<TWgbkToken> Tokens;
    } bracketLine_;
    TFormulaVocabulary vocabulary_;
    TWgbkEditorSettings settings_;
    QCompleter* completer_;
    QStandardItemModel* completionModel_;
    QLabel* argHint_;
    QTimer* argTimer_;
    QLabel* wordHint_;
    QTimer* wordHintTimer_;
    bool wordHintExpired_ = false;
};
