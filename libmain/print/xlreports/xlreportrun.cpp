/*
 * Turns a loaded report definition into a filled workbook. Build checks the order of the data
 * sources, runs the script before, expands the text of each source, opens those without a master,
 * and hands the template the bands and the run itself as data provider. The template calls back
 * through OpenRows, SetRow, FieldValue and ParamValue, where a detail source is read against its
 * master's current row. These calls share sources_, which Build refills, so they need a Build in
 * progress. Parameter values must be set before Build, because ParamValue reads them during the
 * filling.
 */
#include "libmain/print/xlreports/xlreportrun.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltdatelist.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/filter/fltstring.h"
#include "libmain/print/xlreports/xlobject.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/util/msgbox.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/statementtrust.h"
#include "libmain/util/strutils.h"
#include "platform/exception.h"
#include "platform/variant.h"
#include "platform/xlsxbook.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

// SqlText is already expanded but still holds its ":Name" parameters, so a detail source can be
// substituted afresh from the same text for each master row.
struct TXLReportRun::TSource {
    TXLQueryItem* Item = nullptr;
    QString Alias;
    QString Master;
    QString SqlText;
    QStringList ParamNames;
    TXLDataSetFuncData Functions;
    std::unique_ptr<TLwQuery> Query;
};

TXLReportRun::TXLReportRun(TXLObject& object, const TXLPointParamData* pointParams)
    : object_(object), pointParams_(pointParams), resolver_(object, pointParams)
{
    // OutputPath and the making of an empty workbook both rely on this folder, so a run without
    // one is refused at once.
    if (!dir_.isValid())
        throw Exception(QStringLiteral("Не удалось создать временную папку отчета"));
}

TXLReportRun::~TXLReportRun() = default;

QString TXLReportRun::TemplateFileName(const QString& reportName, bool macros)
{
    QString name = reportName;
    for (QChar& c : name) {
        if (c.isSpace() || c == u'\\' || c == u'/')
            c = u'_';
    }
    // A name made of blanks has become underscores by now, so the fallback serves just the name
    // with no characters.
    if (name.isEmpty())
        name = QStringLiteral("Отчет");
    return name + (macros ? QStringLiteral(".xlsm") : QStringLiteral(".xlsx"));
}

QStringList TXLReportRun::SqlParamNames(const QString& sql)
{
    // The first character must be a letter or an underscore, and the colon may not follow a word
    // character. In "a = :ID AND b = :id AND t = '12:30'" the one name found is ID.
    static const QRegularExpression re(QStringLiteral("(?<![:\\w]):([^\\W\\d]\\w*)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    QStringList names;
    auto it = re.globalMatch(sql);
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

QString TXLReportRun::SubstituteParams(const QString& sql, const QStringList& names,
                                       const std::function<bool(const QString& name, QString& literal)>& value)
{
    // One pass over the report's own text: a value put in is never read
    // again, so a value that itself looks like ":Name" stays inside its
    // quotes instead of letting the next value out of them.
    static const QRegularExpression re(QStringLiteral("(?<![:\\w]):([^\\W\\d]\\w*)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    // Keys are case-folded, so ":ID" and ":id" share one literal and value is asked once for both.
    QHash<QString, QString> literals;
    for (const QString& name : names) {
        const QString key = name.toCaseFolded();
        if (literals.contains(key))
            continue;
        QString literal;
        if (!value(name, literal))
            literal = QStringLiteral("NULL");
        literals.insert(key, literal);
    }
    return ReplaceEachMatch(sql, re, [&](const QRegularExpressionMatch& m) {
        // A parameter that is not in names stays in the text as it was written.
        const auto it = literals.constFind(m.captured(1).toCaseFolded());
        return it == literals.cend() ? m.captured(0) : *it;
    });
}

int TXLReportRun::CopiesFromText(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // " 2 " gives 2, while "abc", "0" and "-1" give 1.
    return ok && n >= 1 ? n : 1;
}

bool TXLReportRun::IsPointParam(const TXLParamItem& param) const
{
    return pointParams_ && pointParams_->FindByName(param.Name);
}

std::vector<TXLParamItem*> TXLReportRun::AskedParams() const
{
    std::vector<TXLParamItem*> params;
    // Walks the ordinals upwards so the user is asked in the defined order. Ordinals may have
    // gaps, so the loop counts the parameters found; the limit ends it when some ordinal is never
    // met. With 3 parameters an empty ordinal 17 stops the search.
    for (int ord = 0, found = 0; found < object_.Params.Count(); ++ord) {
        auto* p = static_cast<TXLParamItem*>(object_.Params.FindByOrd(ord));
        if (!p) {
            if (ord > object_.Params.Count() * 2 + 10)
                break;
            continue;
        }
        ++found;
        if (p->FltName.trimmed().isEmpty() && !IsPointParam(*p))
            params.push_back(p);
    }
    return params;
}

QString TXLReportRun::CheckParams() const
{
    for (const TXLParamItem* p : AskedParams()) {
        if (p->Required && p->IsEmptyValue())
            return QStringLiteral("Параметр \"") + p->Name + QStringLiteral("\" не должен быть пустым");
    }
    return QString();
}

void TXLReportRun::TakeFilterValues()
{
    // The casts are tried in order and the first that fits wins, so a field class derived from one
    // tested earlier is handled there. Fields read by index give their value at index 0, and a
    // field of no listed class gives the integer 0.
    for (int i = 0; i < object_.Params.Count(); ++i) {
        TXLParamItem* p = object_.Params.Item(i);
        if (IsPointParam(*p) || p->FltName.trimmed().isEmpty())
            continue;
        auto* item = static_cast<TXLFltItem*>(object_.Filters.FindByName(p->FltName));
        // A parameter whose filter field is not found keeps the value it has.
        if (!item)
            continue;
        TFltField* f = item->Field;
        if (auto* s = dynamic_cast<TFltString*>(f))
            p->SetAsString(s->Value());
        else if (auto* d = dynamic_cast<TCustomFltDate*>(f))
            p->SetAsDate(d->DateValue(0));
        else if (auto* dl = dynamic_cast<TFltCustomDateList*>(f))
            p->SetAsDate(dl->DateValue(0));
        else if (auto* n = dynamic_cast<TCustomFltInteger*>(f))
            p->SetAsInteger(n->BoundValue(0).toInt());
        else if (auto* r = dynamic_cast<TCustomFltReal*>(f))
            p->SetAsFloat(VarToNumber(r->BoundValue(0)));
        else if (auto* b = dynamic_cast<TFltBoolean*>(f))
            p->SetAsBoolean(b->Value());
        else if (auto* sel = dynamic_cast<TFltSelect*>(f))
            p->SetAsInteger(sel->SelectedCode().toInt());
        else if (auto* sv = dynamic_cast<TFltSelectValue*>(f))
            p->Value = sv->Value();
        else
            p->SetAsInteger(0);
    }
}

TXLReportRun::TSource* TXLReportRun::Find(const QString& alias) const
{
    // Aliases are compared without regard to case, and the first source wins if two share one.
    for (const auto& s : sources_) {
        if (s->Alias.compare(alias, Qt::CaseInsensitive) == 0)
            return s.get();
    }
    return nullptr;
}

void TXLReportRun::CheckMasters() const
{
    // Because a master must stand earlier in the list than its details, a chain of masters cannot
    // form a loop. A list of Lines (master Orders) followed by Orders is refused; the reverse
    // order passes.
    QStringList before;
    for (int ord = 0; ord < object_.Queries.Count(); ++ord) {
        auto* q = static_cast<TXLQueryItem*>(object_.Queries.Item(ord));
        const QString master = q->MasterAlias.trimmed();
        if (!master.isEmpty() && master.compare(q->Name, Qt::CaseInsensitive) == 0)
            throw Exception(QStringLiteral("Источник данных \"") + q->Name
                            + QStringLiteral("\" не может быть главным сам для себя"));
        if (!master.isEmpty() && !before.contains(master, Qt::CaseInsensitive))
            throw Exception(QStringLiteral("Главный источник \"") + master + QStringLiteral("\" источника \"") + q->Name
                            + QStringLiteral("\" должен стоять в списке раньше него"));
        before << q->Name;
    }
}

void TXLReportRun::RunScript(const QString& column)
{
    // The tags are expanded before the test, so a script that expands to blanks is skipped as
    // well.
    const QString text = resolver_.Expand(object_.HdrText(column));
    if (text.trimmed().isEmpty())
        return;
    TLwQuery q(object_.Hdr().DatabaseName());
    q.SetSqlText(text);
    RunQueryBatch(&q, false);
}

QByteArray XLTemplateBytes(TTableRec* hdr, const QString& folder)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (hdr)
        hdr->LoadBlob(QStringLiteral("Template"), buffer);
    if (!buffer.data().isEmpty())
        return buffer.data();
    // No template yet: an empty workbook.
    const QString path = QDir(folder).filePath(QStringLiteral("empty.xlsx"));
    // The empty workbook is written to a file, so it goes through folder and is read back. The
    // folder must therefore be writable, and the name "empty.xlsx" in it must be free for this
    // use.
    TXlsxBook book(path);
    book.AddSheet();
    book.Close();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    file.close();
    QFile::remove(path);
    return bytes;
}

QByteArray TXLReportRun::TemplateBytes()
{
    return XLTemplateBytes(&object_.Hdr(), dir_.path());
}

QString TXLReportRun::OutputPath() const
{
    return dir_.filePath(QStringLiteral("Отчет.xlsx"));
}

bool TXLReportRun::ConfirmDefinition()
{
    // The ID passes through a number before it is joined to the statements; text that is no number
    // becomes 0.
    const QString id = SqlInt(object_.HdrText(QStringLiteral("ID")).toInt());
    TLwQuery q(object_.Hdr().DatabaseName());
    RunQueryLines(&q, true, {QStringLiteral("SELECT XLReportChangedBy(") + id + QStringLiteral(") AS Who")});
    const QString who = q.FieldByName(QStringLiteral("Who")).AsString().trimmed();
    // The callback below runs its own statement through the same query object, so the result is
    // closed first.
    q.Close();
    return ConfirmChangedStatements(
        who,
        QStringLiteral("Отчет \"") + object_.HdrText(QStringLiteral("Name")).trimmed()
            + QStringLiteral("\" изменен пользователем ") + who
            + QStringLiteral(".\nЗапросы отчета выполняются с вашими правами. Выполнить отчет?"),
        QStringLiteral("Excel отчеты"),
        [&] { RunQueryLines(&q, false, {QStringLiteral("SELECT XLReportTrusted(") + id + u')'}); });
}

QString TXLReportRun::Build(const QString& path)
{
    QString written = path;
    // Stands before the try block: a wrong order of sources fails before the script before has
    // run, so the script after is not run either.
    CheckMasters();
    try {
        RunScript(QStringLiteral("QueryBefore"));
        sources_.clear();
        for (int i = 0; i < object_.Queries.Count(); ++i) {
            auto* q = static_cast<TXLQueryItem*>(object_.Queries.Item(i));
            auto s = std::make_unique<TSource>();
            s->Item = q;
            s->Alias = q->Name;
            s->Master = q->MasterAlias.trimmed();
            // The resolver works with this source's own function collection while its text is
            // expanded. The pointer is cleared straight afterwards, so texts expanded later do not
            // touch the collection.
            resolver_.Functions = &s->Functions;
            s->SqlText = resolver_.Expand(q->Lines.join(u'\n'));
            resolver_.Functions = nullptr;
            s->ParamNames = SqlParamNames(s->SqlText);
            s->Query = std::make_unique<TLwQuery>(object_.Hdr().DatabaseName());
            sources_.push_back(std::move(s));
        }
        // Sources without a master are opened once here. Details wait for OpenRows, because their
        // SQL needs the values of the master's current row.
        for (const auto& s : sources_) {
            if (!s->Master.isEmpty())
                continue;
            s->Query->SetSqlText(s->SqlText);
            RunQueryBatch(s->Query.get(), true);
        }
        const QByteArray bytes = TemplateBytes();
        TXlsxTemplate workbook(bytes);
        if (workbook.HasMacros())
            Notes << QStringLiteral("Макросы шаблона сохранены в книге, но не выполнялись");
        bool macros = !object_.HdrText(QStringLiteral("MacroBefore")).trimmed().isEmpty()
                      || !object_.HdrText(QStringLiteral("MacroAfter")).trimmed().isEmpty();
        QList<TXlsxBand> bands;
        for (const auto& s : sources_) {
            macros = macros || !s->Item->MacroBefore.trimmed().isEmpty() || !s->Item->MacroAfter.trimmed().isEmpty();
            // A disabled source gets no band, so its rows are not repeated in the sheet. Its query
            // is still kept in sources_, where tags and details can read it.
            if (!s->Item->Disabled)
                bands << TXlsxBand{s->Alias, s->Item->RangeName.trimmed()};
        }
        if (macros)
            Notes << QStringLiteral("Макросы отчета не выполняются: данные перенесены без них");
        // Notes outlives a single Build, so a second one on the same object would repeat the
        // messages.
        Notes.removeDuplicates();
        // A workbook that keeps its macros needs the macro extension: the 5 characters of ".xlsx"
        // are cut, and "Отчет.xlsx" becomes "Отчет.xlsm". The caller must use the returned name,
        // not the one passed in.
        if (workbook.HasMacros() && written.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
            written = written.left(written.size() - 5) + QStringLiteral(".xlsm");
        workbook.Fill(bands, *this, written);
    } catch (...) {
        // If the expansion of a source threw, the pointer still names the collection of a source
        // already destroyed. It must be cleared before RunScript uses the resolver again.
        resolver_.Functions = nullptr;
        RunScript(QStringLiteral("QueryAfter"));
        throw;
    }
    // Outside the try block, so a failure of this script does not run it a second time.
    RunScript(QStringLiteral("QueryAfter"));
    return written;
}

int TXLReportRun::OpenRows(const QString& alias)
{
    TSource* s = Find(alias);
    if (!s)
        return 0;
    // A detail is read again at each call. The filler positions the master first, so a master with
    // 3 rows runs the SQL of a detail nested in its band 3 times.
    if (!s->Master.isEmpty()) {
        TSource* master = Find(s->Master);
        s->Query->Close();
        const QString sql = SubstituteParams(s->SqlText, s->ParamNames, [&](const QString& name, QString& literal) {
            // Returning false makes SubstituteParams write NULL. This covers a missing or unopened
            // master and a name that is no column of it.
            if (!master || !master->Query->Active() || master->Query->FindField(name) < 0)
                return false;
            literal = SqlValue(master->Query->FieldValue(name));
            return true;
        });
        s->Query->SetSqlText(sql);
        RunQueryBatch(s->Query.get(), true);
    }
    if (!s->Query->Active())
        return 0;
    s->Query->First();
    return s->Query->RecordCount();
}

void TXLReportRun::SetRow(const QString& alias, int row)
{
    // The filler counts rows from 0 and the query from 1, so row 0 is record 1.
    if (TSource* s = Find(alias); s && s->Query->Active())
        s->Query->SetRecNo(row + 1);
}

bool TXLReportRun::FieldValue(const QString& alias, const QString& field, QVariant& value)
{
    TSource* s = Find(alias);
    if (!s) {
        // An entry point's record or dataset: "Point.Field".
        const TXLPointParamItem* p = pointParams_ ? pointParams_->FindByName(alias) : nullptr;
        bool found = false;
        if (p)
            value = p->SubValue(field, found);
        return found;
    }
    if (!s->Query->Active())
        return false;
    // A column of the query is preferred to a computed function with the same name.
    const int column = s->Query->FindField(field);
    if (column >= 0) {
        value = s->Query->ValueAt(column);
        return true;
    }
    if (const TXLDataSetFuncItem* f = s->Functions.FindTarget(field)) {
        value = TXLDataSetFuncData::Compute(*f, [&](const QString& name) {
            const int c = s->Query->FindField(name);
            // A function that names an unknown column gets an empty value for it instead of an
            // error.
            return c < 0 ? QVariant() : s->Query->ValueAt(c);
        });
        return true;
    }
    return false;
}

bool TXLReportRun::ParamValue(const QString& name, QVariant& value)
{
    if (pointParams_) {
        // An entry point's plain value takes precedence over the report's own parameter of that
        // name. An entry that is not a plain value falls through to the report's parameters.
        if (const TXLPointParamItem* p = pointParams_->FindByName(name); p && p->Kind == TXLPointParamItem::pkValue) {
            value = p->Value;
            return true;
        }
    }
    if (auto* p = static_cast<TXLParamItem*>(object_.Params.FindByName(name))) {
        value = p->Value;
        return true;
    }
    return false;
}
