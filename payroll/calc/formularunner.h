#pragma once

#include "payroll/calc/formulaprogram.h"

class TZpParser;
class TParseData;

// Evaluates one compiled formula for a parser. Each run has its own
// registers and locals, so a function may evaluate another formula while
// one is running.
class TFormulaRunner {
public:
    TFormulaRunner(TZpParser& parser, TParseData& data, const ZpVm::Program& program)
        : parser_(parser), data_(data), program_(program)
    {}

    // True with Value = РЕЗ; false on a syntax error (set on the parser).
    bool Run(double& value);

private:
    [[gnu::noinline]] void MathError(double& target, const char16_t* text);
    double CallFunction(const ZpVm::Call& call, const double* numbers, bool& stopped);
    // A syntax error of the read (stopped) stops the formula.
    double ReadCharacteristic(int index, const double* dates, int count, bool& stopped);
    // Throws EZpCancelled when the parser's cancel hook asks for it.
    void CheckCancel();
    void Print(int index, const double* registers);
    void Stop(int error, const QString& text = QString());

    TZpParser& parser_;
    TParseData& data_;
    const ZpVm::Program& program_;
};
