/*
 * Shows which summation lists hold a code and writes back the changed marks. Load picks one
 * version of each stored list, adds the built-in lists, sorts them and records the marks in
 * loaded_; the caller changes Included in the items, and Save compares the two by index. Save
 * therefore needs a Load that returned true, with the items still in the same order and number. It
 * merges each change into codes read afresh from the database, not into those that Load read.
 */
#include "payroll/defs/nuinslst.h"

#include "libmain/containers/intconv.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpnutypes.h"
#include "payroll/defs/nucodetext.h"
#include "platform/pg/pgconnection.h"

#include <QDate>
#include <QHash>

#include <algorithm>

namespace {

struct TBuiltInList {
    const char16_t* shifr;
    const char16_t* name;
    int nuType;
};
const TBuiltInList kBuiltIn[] = {
    {u"НАЧИСЛЕНИЯ", u"Все начисления", NuType::Accrual},
    {u"УДЕРЖАНИЯ", u"Все удержания", NuType::Deduction},
    {u"ПЕРЕЧИСЛЕНИЯ", u"Все перечисления", NuType::Transfer},
};

// A text that is no comma list reads as an empty list, because the parser clears its result on
// failure.
QList<int> ReadCodes(const QString& text)
{
    QList<int> codes;
    ParseNuCodeText(text, codes);
    return codes;
}

} // namespace

QString SortedNuCodesText(QList<int> codes)
{
    // std::unique drops only neighbouring repeats, so the sort must come first: 150,100,150 gives
    // "100,150".
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return IntsToCommaText(codes);
}

TNuInSLst::TNuInSLst(const QString& databaseName)
    : query_(std::make_unique<TLwQuery>(databaseName)), databaseName_(databaseName)
{}

TNuInSLst::~TNuInSLst() = default;

// DISTINCT ON keeps the first row of each shifr, so the sort order picks the version. With
// versions from 2020, 2022 and 2024 and a day in 2023, the first two sort ahead of 2024, and the
// descending date puts 2022 first. With a day in 2019 the CASE is NULL for all three, and the
// ascending date after it picks 2020.
bool TNuInSLst::Load(int code, TDateTime day)
{
    code_ = code;
    items_.clear();
    loaded_.clear();
    if (day == TDateTime())
        day = Today();
    // The version in force: the latest that starts on or before the day, the
    // earliest when all start later (an undated version counts as earliest).
    query_->SetSql(
        {QStringLiteral("SELECT DISTINCT ON (UPPER(Shifr)) ID, Shifr, Name, Codes, InpDate FROM ZpSLst"),
         QStringLiteral("ORDER BY UPPER(Shifr), (COALESCE(InpDate,'01/01/1900') <= %1) DESC,").arg(SqlDate(day)),
         QStringLiteral(" CASE WHEN COALESCE(InpDate,'01/01/1900') <= %1"
                        " THEN COALESCE(InpDate,'01/01/1900') END DESC NULLS LAST,")
             .arg(SqlDate(day)),
         QStringLiteral(" COALESCE(InpDate,'01/01/1900'), ID")});
    if (!TryRunQuery(query_.get(), true))
        return false;
    for (query_->First(); !query_->Eof(); query_->Next()) {
        TNuInSLstItem item;
        item.ID = query_->FieldValue(QStringLiteral("ID")).toInt();
        item.Shifr = query_->FieldValue(QStringLiteral("Shifr")).toString();
        item.Name = query_->FieldValue(QStringLiteral("Name")).toString();
        item.Codes = ReadCodes(query_->FieldValue(QStringLiteral("Codes")).toString());
        item.InpDate = TDateTime::FromQDate(query_->FieldValue(QStringLiteral("InpDate")).toDate());
        items_ << item;
    }
    query_->Close();
    // These lists keep ID 0, by which Save passes them over, and take their codes from the
    // dictionary by type.
    for (const TBuiltInList& b : kBuiltIn) {
        TNuInSLstItem item;
        item.Shifr = QString::fromUtf16(b.shifr);
        item.Name = QString::fromUtf16(b.name);
        query_->SetSql({QStringLiteral("SELECT Code FROM ZpNu WHERE NuType=%1 ORDER BY Code").arg(b.nuType)});
        if (!TryRunQuery(query_.get(), true))
            return false;
        for (query_->First(); !query_->Eof(); query_->Next())
            item.Codes << query_->Field(0).AsInteger();
        query_->Close();
        items_ << item;
    }
    std::stable_sort(items_.begin(), items_.end(), [](const TNuInSLstItem& x, const TNuInSLstItem& y) {
        return QString::localeAwareCompare(x.Name, y.Name) < 0;
    });
    // The marks are recorded after the sort, so that loaded_[i] belongs to items_[i].
    for (TNuInSLstItem& item : items_) {
        item.Included = item.Codes.contains(code);
        loaded_ << item.Included;
    }
    return true;
}

bool TNuInSLst::Save()
{
    QList<int> changed;
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].ID && items_[i].Included != loaded_[i])
            changed << i;
    if (changed.isEmpty())
        return true;
    TLwDatabase* database =
        databaseName_.isEmpty() ? CurDatabase() : dynamic_cast<TLwDatabase*>(FindDatabase(databaseName_));
    // Row locks taken by FOR UPDATE last until the transaction ends, so it must open before the
    // select and commit after the updates. Otherwise another user could change the codes between
    // the two.
    PgTransaction transaction(database->Connection());
    QStringList ids;
    for (int i : changed)
        ids << QString::number(items_[i].ID);
    query_->SetSql({QStringLiteral("SELECT ID, Codes FROM ZpSLst WHERE ID IN (%1) FOR UPDATE").arg(ids.join(u','))});
    if (!TryRunQuery(query_.get(), true))
        return false;
    QHash<int, QList<int>> current;
    for (query_->First(); !query_->Eof(); query_->Next())
        current.insert(query_->Field(0).AsInteger(), ReadCodes(query_->Field(1).AsString()));
    query_->Close();
    QStringList batch;
    for (int i : changed) {
        TNuInSLstItem& item = items_[i];
        if (!current.contains(item.ID))
            continue; // deleted meanwhile: nothing to change
        QList<int> codes = current.value(item.ID);
        // Removing the code before adding it leaves it in the list just once, even if another user
        // has added it meanwhile. For code 150, a set mark turns "200,100" into "100,150,200", and
        // a cleared one turns "100,150" into "100".
        codes.removeAll(code_);
        if (item.Included)
            codes << code_;
        const QString text = SortedNuCodesText(codes);
        item.Codes = ReadCodes(text);
        batch << QStringLiteral("UPDATE ZpSLst SET Codes=%1 WHERE ID=%2;").arg(SqlQuoteStr(text)).arg(item.ID);
    }
    if (!batch.isEmpty()) {
        query_->SetSql(batch);
        if (!TryRunQuery(query_.get(), false))
            return false;
    }
    transaction.Commit();
    // Done only after the commit: a failed Save still sees the marks as changed and can be
    // repeated, while a second Save after success finds nothing to write.
    for (int i : changed)
        loaded_[i] = items_[i].Included;
    return true;
}
