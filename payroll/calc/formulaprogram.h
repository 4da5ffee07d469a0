#pragma once

#include "payroll/core/zpdeffunctions.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct TZpPrzItem;

// A formula read once into instructions over a file of registers. Each
// expression evaluates all its operands left to right into consecutive
// registers first and then applies its operators by level, so that calls,
// messages and arithmetic errors come in the order of a reading of the text.
// Code that must not run (an untaken branch, a loop run no time) has a
// second, "skipped" form that keeps only what such reading still does:
// syntax errors and the reading of characteristics.
namespace ZpVm {

enum class Op : uint8_t {
    // clang-format off
    LoadK,           // r[a] = k
    LoadTask,        // r[a] = task value b
    LoadLocal,       // r[a] = local b; first read without value: message c
    LoadGlobal,      // r[a] = global b; first read without value: message c
    LoadLocalQuiet,
    LoadGlobalQuiet,
    LoadCode,        // r[a] = value of code b
    Char,            // r[a] = characteristic b, dates in r[a..a+c)
    CharSkipped,     // characteristic b read with c zero dates, value dropped
    Call,            // r[a] = call b, numbers in r[a..]
    Not,             // r[a] = !r[a]
    Mul, Div, Pow, And, Add, Sub, Or, Eq, Ne, Lt, Gt, Le, Ge, // r[a] = r[a] op r[b]
    MulK, DivK, AddK, SubK, EqK, NeK, LtK, GtK, LeK, GeK,     // r[a] = r[a] op k
    MulT, DivT, AddT, SubT,                                   // r[a] = r[a] op task value b
    Round,           // r[a] = expression value of r[a]
    StoreLocal,      // local b = r[a]
    RoundStoreLocal, // local b = expression value of r[a]
    StoreGlobal,     // global b = r[a]
    Jz,              // if r[a] == 0 goto b
    JnEqK, JnNeK, JnLtK, JnGtK, JnLeK, JnGeK, // unless r[a] op k goto b
    Jmp,             // goto b
    Repeat,          // counter b = trunc(r[a]); over the limit: error c; <= 0: goto k
    Next,            // if --counter b > 0 goto c
    Print,           // add print line b from r[0..]
    Raise,           // stop with error b
    End,
    // clang-format on
};

struct Instr {
    Op op = Op::End;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    double k = 0;
};

struct Error {
    QString Text;
    int Pos = 0;
    int Line = 0;
    int Column = 0;
};

struct CallArg {
    char type = 0;
    QString text;
    const TNuList* list = nullptr;
    const TGradeTable* table = nullptr;
    QString listName;
};

struct Call {
    int function = 0;
    std::vector<CallArg> args;
    // Where the call stands, for errors its handler raises.
    int error = 0;
};

struct CharRead {
    const TZpPrzItem* item = nullptr;
    QString name;
    // Where the read stands, for the syntax error of a wrong date count.
    int error = 0;
};

struct PrintItem {
    enum Kind { Named, Value, Text, Literal } kind = Value;
    // Named: " name=value"; Value: separator and value; Text: separator,
    // blank and text; Literal: separator and the literal as written.
    QString text;
    int reg = -1;
};

struct Program {
    std::vector<Instr> code;
    std::vector<Error> errors;
    std::vector<QString> names;
    std::vector<Call> calls;
    std::vector<CharRead> chars;
    std::vector<std::vector<PrintItem>> prints;
    std::vector<std::unique_ptr<TNuList>> lists;
    // Upper-case names of the locals; 0 is РЕЗ.
    std::vector<QString> locals;
    int registers = 1;
    int loops = 0;
};

} // namespace ZpVm
