#pragma once

#include "payroll/core/zpdeffunctions.h"

#include <QDateTime>
#include <QString>

#include <vector>

class TZpParser;
class TGlbVarSource;
class TGradeTable;

// An additional characteristic of employees, subdivisions or the
// organisation, read in formulas by its short name.
struct TZpPrzItem {
    int ID = 0;
    QString Shifr;
    QString Name;
    // Owner kind: 1 organisation, 2 subdivision, 3 employee.
    int Spr = 0;
    // 0 number, 1 date, 2 yes/no, 3 text, 4 length of service, 5 reference entry.
    int Fmt = 0;

    static constexpr int kFmtString = 3;
};

// The names under which formulas read the current task's values: the eight
// system names, then the names of the task-parameter catalogue.
class TTaskParamNames {
public:
    struct Entry {
        QString Name;
        int Slot;
    };

    // The thirteen default catalogue entries stand until SetCatalogue.
    TTaskParamNames();

    // Catalogue names with the parameter number (0..2) each reads.
    void SetCatalogue(const std::vector<Entry>& names);
    // Grows with every SetCatalogue.
    int Version() const { return version_; }
    // The slot of the task value array that Name reads, in any letter case;
    // the system names come first. -1 when Name is none.
    int FindName(QStringView name) const;
    const std::vector<Entry>& Names() const { return names_; }

private:
    std::vector<Entry> names_;
    int version_ = 0;
};

// The task values a formula reads by parameter name: 0 percent, 1 days,
// 2 sum, 3 postal-fee percentage, 4 end date, 5 postal-fee flag,
// 6 calculated by hand, 7 sum by hand, 8 fixed sum.
constexpr int kTaskValueCount = 9;

// What a formula reads besides its own variables: task values, results of
// other codes, additional characteristics, summation lists, grade tables and
// the built-in functions. The base answers with the defaults of a program
// that has no payroll data yet; the calculator derives from it.
class TParseData {
public:
    TParseData();
    virtual ~TParseData();
    TParseData(const TParseData&) = delete;
    TParseData& operator=(const TParseData&) = delete;

    TZpParser* Parser() const { return parser_; }

    // Binds the calculator's handlers to the function table; the base binds
    // nothing. A derived class calls it from its own constructor.
    virtual void BindFunctions() {}
    // The result of code N in the current calculation; 0 in the base.
    virtual double CodeValue(int code);
    // The characteristic of that short name in any letter case, or null.
    virtual const TZpPrzItem* FindCharacteristic(QStringView name);
    // Its value for the current employee at the dates given (none: the
    // current one); may throw. The base gives 0.
    virtual double CharacteristicValue(const TZpPrzItem& item, const double* dates, int count);
    // The summation list of that name in any letter case, or null. The base
    // knows the three built-in lists, whose codes come with the codes
    // dictionary.
    virtual const TNuList* FindSumList(QStringView name);
    // The grade table of that name, or null (none in the base).
    virtual const TGradeTable* FindGradeTable(QStringView name);
    // The change number of the definitions; the base has none (0).
    virtual int DictionaryChangeNumber() { return 0; }
    // Where the user's global variables are defined (none in the base).
    virtual TGlbVarSource* GlobalVariableSource() { return nullptr; }
    // Whether every name a formula reads resolves here as in other: the
    // same characteristics, summation lists and grade tables (the very
    // objects a compiled formula points at) and the same task-parameter
    // names, so that the formulas compiled over one run over the other.
    // The base keeps summation lists of its own: only itself.
    virtual bool ResolvesLike(const TParseData& other) const { return &other == this; }

    // Reloads the parser's global variables and lets compiled formulas be
    // read again when the definitions changed (or were never read).
    void Refresh();

    // Grows whenever names that formulas resolve may have changed: with
    // NamesChanged and with a new task-parameter catalogue. Compiled formulas
    // point at the characteristics, summation lists and grade tables they
    // name and copy the codes of the lists written in them, so a derived
    // class calls NamesChanged whenever it adds, removes, replaces or changes
    // any of those; every compiled formula is then read again.
    int NamesVersion() const { return namesVersion_ + TaskParamNames.Version(); }
    void NamesChanged() { ++namesVersion_; }

    TTaskParamNames TaskParamNames;
    // The current task's values; all 0 with no current task. They stay as
    // they are while a formula is evaluated: a function that evaluates
    // another task puts them back before it returns.
    double TaskValues[kTaskValueCount] = {};
    int DataVersion = -1;
    QDateTime StartTime;
    const TZpDefFunction* CurrentFunction = nullptr;
    // The name of the summation list passed to the function being called;
    // empty for a list written in the formula.
    QString CurrentListName;

private:
    friend class TZpParser;
    TZpParser* parser_ = nullptr;
    int namesVersion_ = 0;
    TNuList accruals_, deductions_, transfers_;
};

// The parse data whose formula is calling a built-in function on this
// thread, null outside a call. The handlers sit in the one table of the
// program while every worker of a run has its own parse data: a handler
// finds the one it serves through this.
TParseData* CallingParseData();

// Makes data the calling parse data while it lives (calls nest).
class TCallingParseData {
public:
    explicit TCallingParseData(TParseData& data);
    ~TCallingParseData();
    TCallingParseData(const TCallingParseData&) = delete;
    TCallingParseData& operator=(const TCallingParseData&) = delete;

private:
    TParseData* saved_;
};
