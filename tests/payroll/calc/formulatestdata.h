/*
 * Gives the formula tests a parser that runs without a database. The parser asks the test data for
 * codes, characteristics, lists and tables, and the data answers from memory while noting what was
 * read. The fixture connects parser, data and message list before each test and takes the global
 * parts down again after it. A test binds handlers with Record, runs a text with Eval, and then
 * looks at the value, the success flag, the recorded calls and the messages.
 */
#pragma once

#include "payroll/calc/calcmessages.h"
#include "payroll/calc/parsedata.h"
#include "payroll/calc/zpparser.h"

#include <gtest/gtest.h>

#include <QMap>

#include <stdexcept>

// The parse data of the formula tests: a few characteristics, summation
// lists and a grade table; code N is worth N × 10.
class TestParseData : public TParseData {
public:
    TestParseData()
    {
        addPrz(1, "Стаж", 0);
        addPrz(2, "Звание", TZpPrzItem::kFmtString);
        addPrz(3, "Сломан", 0);
        lists["НАЧИСЛЕНИЯ"].Codes = {1, 2, 3};
        lists["УДЕРЖАНИЯ"].Codes = {2, 50, 51};
        // Indexing alone inserts the entry, so this list is found but holds no codes, which
        // differs from an unknown name.
        lists["ПУСТОЙ"];
    }

    double CodeValue(int code) override
    {
        ++codeReads;
        return code * 10.0;
    }
    // The pointer leads into the vector, so a later addPrz may make it invalid.
    const TZpPrzItem* FindCharacteristic(QStringView name) override
    {
        for (const TZpPrzItem& p : prz) {
            if (name.compare(p.Shifr, Qt::CaseInsensitive) == 0)
                return &p;
        }
        return nullptr;
    }
    double CharacteristicValue(const TZpPrzItem& item, const double* dates, int count) override
    {
        // The throw comes before the read is recorded, so charReads holds only reads that gave a
        // value.
        if (item.Shifr == "Сломан")
            throw std::runtime_error("нет значения");
        QStringList read;
        for (int i = 0; i < count; ++i)
            read << QString::number(dates[i]);
        // A read without dates is noted as "Стаж()", one with the dates 1 and 2 as "Стаж(1,2)".
        charReads << item.Shifr + "(" + read.join(',') + ")";
        return 7.5;
    }
    const TNuList* FindSumList(QStringView name) override
    {
        for (auto it = lists.begin(); it != lists.end(); ++it) {
            if (name.compare(it.key(), Qt::CaseInsensitive) == 0)
                return &it.value();
        }
        return nullptr;
    }
    const TGradeTable* FindGradeTable(QStringView name) override
    {
        // Only the address counts: it is a non-null handle to be passed on and compared. No table
        // lies behind it, so nothing may read through it.
        return name.compare(u"Шкала", Qt::CaseInsensitive) == 0 ? reinterpret_cast<const TGradeTable*>(&gradeTable)
                                                                : nullptr;
    }

    void addPrz(int id, const char* shifr, int fmt)
    {
        TZpPrzItem p;
        p.ID = id;
        p.Shifr = QString::fromUtf8(shifr);
        p.Fmt = fmt;
        prz.push_back(p);
    }

    std::vector<TZpPrzItem> prz;
    QMap<QString, TNuList> lists;
    char gradeTable = 0;
    QStringList charReads;
    int codeReads = 0;
};

// A parser over the test data, with a message list and the handlers a test
// binds removed again afterwards.
class FormulaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The context is shared by the whole process and is given the address of a fixture member,
        // so TearDown has to reset it before that member is gone.
        CalcMessageContext() = TCalcMessageContext();
        CalcMessageContext().CalcMessages = &messages;
        parser.SetParseData(&data);
    }
    void TearDown() override
    {
        CalcMessageContext() = TCalcMessageContext();
        // The handlers of Record capture the fixture, so they must not outlive the test.
        DefFunctions().ClearHandlers();
    }

    // Binds a handler that records its calls and returns the sum of its numbers.
    void Record(const QString& name)
    {
        // The function found is used without a check, so the name has to be a known one.
        DefFunctions().FindFunction(name)->OnCall = [this, name](const TZpCallArgs& args, double& result) {
            QStringList shown;
            for (int i = 0; i < args.Count; ++i) {
                const TCallArg& a = args[i];
                // The kinds are tested in turn and a number is what remains, so only numbers enter
                // the sum. The arguments 2, 'a' and the list 1,2 are recorded as (2,'a',[1,2]) and
                // add 2.
                if (a.List) {
                    QStringList codes;
                    for (int c : a.List->Codes)
                        codes << QString::number(c);
                    shown << "[" + codes.join(',') + "]";
                } else if (a.Table) {
                    shown << "таблица";
                } else if (!a.Text.isNull()) {
                    shown << "'" + a.Text + "'";
                } else {
                    shown << QString::number(a.Number);
                    result += a.Number;
                }
            }
            calls << name + "(" + shown.join(',') + ")";
            return true;
        };
    }

    double Eval(const QString& formula)
    {
        // The start value -1 tells a run that wrote nothing from one whose result is 0.
        double value = -1;
        ok = parser.ExecuteText(formula, value);
        return value;
    }

    // Declared before the parser, which is given its address, so it is destroyed after the parser.
    TestParseData data;
    TZpParser parser;
    TCalcMessageList messages;
    QStringList calls;
    bool ok = false;
};
