#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TZpSysParseData;

// Kinds of the formula editor's hints.
namespace HintKind {
enum : int { Procedure = 1, SystemVariable, TaskParameter, Characteristic, SumList, GlobalVariable, GradeTable };
}

struct THintItem {
    int Kind = 0;
    QString Name;
    QString LongName;
    QString Text;
};

// What the formula editor tells about the word under the caret. Built once
// and kept while the definitions it is built from (characteristics,
// summation lists, grade tables, task-parameter names, global variables)
// stay unchanged.
class TZpHintData {
public:
    // The change marker of those definitions at the last build; -1 never.
    qint64 ChangeMark = -1;
    // Items are taken only between a BeginRebuild that found the definitions
    // changed and FinishRebuild.
    bool Accepting = false;

    // Reads the marker; when it moved the items are dropped and new ones
    // accepted. False on a read error (shown).
    bool BeginRebuild();
    void AddHint(int kind, const QString& name, const QString& text, const QString& longName = QString());
    // Completes the texts from the definitions' names; true when the hints
    // are ready.
    bool FinishRebuild();
    bool Ready() const { return ChangeMark >= 0 && !Accepting; }

    // The hint of the first item named so (short or long name, any case);
    // empty when none.
    QString FindHint(const QString& word) const;
    const QList<THintItem>& Items() const { return items_; }

private:
    QList<THintItem> items_;
};

// The program's one catalogue, created on first use.
TZpHintData& GetHintData();
void FreeHintData();

// One line of the completion list: its category ("Процедура" ...), the word,
// what follows it in the list, and the text inserted.
struct TCompletionItem {
    QString Category;
    QString Word;
    QString Description;
    QString Insert;
};

// The words of the formula language the editor colours and completes.
struct TFormulaVocabulary {
    QStringList ProcWords;
    QStringList VarWords;
    QStringList ExtWords;
    QList<TCompletionItem> Items;
    // Built-in functions by short and long name: the argument list shown
    // while a call is typed ("Дата,Сумма").
    QList<QPair<QString, QString>> Arguments;
};

// Builds the vocabulary from the built-in functions, the global variables,
// the task-parameter names, the characteristics, summation lists and grade
// tables of the program's dictionaries, and feeds the hint catalogue while
// it accepts.
TFormulaVocabulary BuildFormulaVocabulary(TZpSysParseData& data, TZpHintData& hints);

// The words declared before the first "{" or "НАЧАЛО" of the text, "//"
// comments skipped.
QStringList FormulaLocalVariables(const QString& text);
// The word of identifier characters around the offset; empty when none.
QString FormulaWordAt(const QString& text, int offset);

// The call the caret stands in: the function named before the first
// unbalanced "(" back from the caret whose arguments are known, the
// argument list and the index of the argument at the caret. Found false
// when the caret is in no known call. isCharacteristic tells the names of
// additional characteristics, whose one argument is "Дата".
struct TArgumentHint {
    bool Found = false;
    QString Function;
    QStringList Args;
    int Current = 0;
};
TArgumentHint FindArgumentHint(const QString& text, int caret, const TFormulaVocabulary& vocabulary,
                               const std::function<bool(const QString&)>& isCharacteristic);
