/*
 * Compiles formula texts, keeps the programs and runs them. ExecuteText gets a program from
 * Compile and hands it to Run, which evaluates it through TFormulaRunner. The kept programs belong
 * to one parse data object, one version of its names and one generation of the globals; Compile
 * drops them when any of these differs. Evaluating and check-only programs are kept apart, at
 * index 0 and 1.
 */
#include "payroll/calc/zpparser.h"

#include "payroll/calc/calcmessages.h"
#include "payroll/calc/formulacompiler.h"
#include "payroll/calc/formularunner.h"
#include "payroll/calc/parsedata.h"

namespace {

// Compiled formulas kept per parser; far more than the formulas of a payroll.
constexpr int kMaxCompiled = 20000;

} // namespace

TZpParser::TZpParser() : ownData_(std::make_unique<TParseData>())
{}

TZpParser::~TZpParser()
{
    // The parse data may outlive the parser, so its pointer back is cleared.
    if (parseData_)
        parseData_->parser_ = nullptr;
}

void TZpParser::SetParseData(TParseData* data)
{
    if (parseData_ == data)
        return;
    if (parseData_)
        parseData_->parser_ = nullptr;
    parseData_ = data;
    if (data) {
        // Data linked to another parser is taken away from it, and that parser falls back on its
        // own data. This keeps the link one to one.
        if (data->parser_ && data->parser_ != this)
            data->parser_->parseData_ = nullptr;
        data->parser_ = this;
    }
    ClearCompiled();
}

void TZpParser::ClearCompiled()
{
    for (int mode : {0, 1}) {
        compiled_[mode].clear();
        byAddress_[mode].clear();
    }
}

bool TZpParser::AdoptCompiled(const TZpParser& other)
{
    const TParseData& data = parseData_ ? *parseData_ : *ownData_;
    const TParseData& source = other.parseData_ ? *other.parseData_ : *other.ownData_;
    // Compile clears outdated programs only when next called, so the other parser may still hold
    // some for earlier names; its stamps show whether they are current.
    if (other.compiledData_ != &source || other.compiledNames_ != source.NamesVersion()
        || other.compiledGlobals_ != other.globals_.Generation() || !data.ResolvesLike(source))
        return false;
    if (globals_.Count() != other.globals_.Count())
        return false;
    for (int i = 0; i < globals_.Count(); ++i)
        if (globals_.Items(i).Name != other.globals_.Items(i).Name)
            return false;
    ClearCompiled();
    for (int mode : {0, 1})
        compiled_[mode] = other.compiled_[mode];
    // Stamped with this parser's own versions, not the other's; otherwise the next Compile would
    // discard what was just taken. The address maps stay empty and fill as texts are asked for.
    compiledNames_ = data.NamesVersion();
    compiledGlobals_ = globals_.Generation();
    compiledData_ = &data;
    return true;
}

std::shared_ptr<const TCompiledFormula> TZpParser::Compile(const QString& text)
{
    TParseData& data = parseData_ ? *parseData_ : *ownData_;
    if (data.NamesVersion() != compiledNames_ || globals_.Generation() != compiledGlobals_ || &data != compiledData_) {
        ClearCompiled();
        compiledNames_ = data.NamesVersion();
        compiledGlobals_ = globals_.Generation();
        compiledData_ = &data;
    }
    const int mode = CheckOnly ? 1 : 0;
    auto& byAddress = byAddress_[mode];
    const bool ownBuffer = text.data_ptr().isMutable();
    if (ownBuffer) {
        const auto known = byAddress.find(text.constData());
        // The size is compared too, as strings sharing a buffer can start at the same address and
        // differ in length.
        if (known != byAddress.end() && known->second.Text.size() == text.size())
            return known->second.Program;
    }
    auto& cache = compiled_[mode];
    std::shared_ptr<const TCompiledFormula> program;
    auto found = cache.constFind(text);
    if (found != cache.constEnd()) {
        program = *found;
    } else {
        // A full cache is emptied whole. The address map goes with it, or its entries would keep
        // the dropped programs alive.
        if (cache.size() >= kMaxCompiled) {
            cache.clear();
            byAddress.clear();
        }
        program = CompileFormula(text, data, globals_, CheckOnly);
        cache.insert(text, program);
    }
    if (ownBuffer) {
        // Has its own limit because equal texts in different buffers share one entry in the cache
        // but take one each here.
        if (byAddress.size() >= size_t(kMaxCompiled))
            byAddress.clear();
        byAddress[text.constData()] = TCompiledText{text, program};
    }
    return program;
}

bool TZpParser::ExecuteText(const QString& text, double& value)
{
    // The local pointer keeps the program alive while it runs, even if a nested formula makes
    // Compile empty the cache. Direct callers of Run must hold theirs likewise.
    const std::shared_ptr<const TCompiledFormula> program = Compile(text);
    return Run(*program, value);
}

bool TZpParser::Run(const TCompiledFormula& formula, double& value)
{
    TParseData& data = parseData_ ? *parseData_ : *ownData_;
    // Only the outermost evaluation resets the count, so nested formulas draw on the same
    // allowance: 600000 loop runs outside and 400000 inside together reach the million.
    if (runDepth_ == 0)
        iterations_ = 0;
    if (CancelRequested && CancelRequested())
        throw EZpCancelled();
    ++runDepth_;
    // Lowers the depth on exceptions as well. Left above 0, it would stop later evaluations from
    // resetting the loop count.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{runDepth_};
    return TFormulaRunner(*this, data, formula).Run(value);
}

void TZpParser::SetError(const QString& text, int pos, int line, int column)
{
    ErrorText = text;
    ErrorPos = pos;
    ErrorLine = line;
    ErrorColumn = column;
}

void TZpParser::AddMessage(const QString& text)
{
    TCalcMessageContext& context = CalcMessageContext();
    if (!context.CalcMessages)
        return;
    const QString message =
        context.CurNuCode.isEmpty()
            ? text
            : QStringLiteral("Таб.№ %1, код=%2: %3").arg(context.CurTabNum, context.CurNuCode, text);
    // Stored here before the shared list is tried, so this copy keeps the messages that are lost
    // when a refused Add leads to clearing that list.
    Messages.append(message);
    if (!context.CalcMessages->Add(message)) {
        context.CalcMessages->Clear();
        context.CalcMessages->Add(QStringLiteral("Переполнение списка сообщений."));
        context.CalcMessages->Add(QStringLiteral("Полный список можно сохранить используя соответствующую кнопку."));
    }
}

void TZpParser::RaiseSyntaxError(const QString& text)
{
    throw EZpSyntaxError(text);
}
