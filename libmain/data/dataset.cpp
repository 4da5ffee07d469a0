/*
 * Holds what datasets share whatever their storage: lookup by field name, default display text,
 * key comparison, row positions and event delivery. Under a record filter, positions are mapped to
 * raw rows through a cached ascending list, which stays in use until InvalidateRows drops it;
 * bookmarks hold raw rows and convert through the same map. Events go to the attached sources at
 * once, or, while controls are disabled, are merged into one DataChanged sent by the last
 * EnableControls.
 */
#include "libmain/data/dataset.h"

#include "libmain/data/datasource.h"
#include "libmain/util/typenames.h"
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/variant.h"

#include <algorithm>

TLwDataSet::~TLwDataSet()
{
    // A copy: each source detaches itself while it is told.
    const QList<TLwDataSource*> sources = sources_;
    for (TLwDataSource* s : sources)
        s->DataSetDestroyed();
}

QString TLwDataSet::RowText(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= FieldCount())
        return QString();
    return DefaultDisplayText(RowValue(row, column), FieldDataType(column));
}

int TLwDataSet::FieldIndexOrThrow(const QString& name) const
{
    const int column = FieldIndex(name);
    if (column < 0)
        throw Exception(QStringLiteral("Поле '%1' не найдено").arg(name));
    return column;
}

QVariant TLwDataSet::FieldValue(const QString& name) const
{
    return Value(FieldIndexOrThrow(name));
}

QString TLwDataSet::DisplayText(const QString& name) const
{
    return RowText(CurrentRow(), FieldIndexOrThrow(name));
}

QVariant TLwDataSet::FieldValues(const QString& names, QChar sep) const
{
    QVariantList values;
    for (const QString& name : names.split(sep, Qt::SkipEmptyParts))
        values.append(FieldValue(name.trimmed()));
    // A single name yields the bare value, several a list; a text without names yields an empty
    // list.
    if (values.size() == 1)
        return values.first();
    return values;
}

const std::vector<int>& TLwDataSet::Positions() const
{
    // If rows 1, 3 and 4 of five are accepted, the map is 1, 3, 4 and position 1 is raw row 3. The
    // valid flag is set after the loop, so a filter that throws leaves the map to be rebuilt.
    if (!positionsValid_) {
        positions_.clear();
        const int count = RawRowCount();
        for (int raw = 0; raw < count; ++raw)
            if (AcceptsRawRow(raw))
                positions_.push_back(raw);
        positionsValid_ = true;
    }
    return positions_;
}

int TLwDataSet::RawRowAt(int row) const
{
    if (row < 0)
        return -1;
    if (!IsRecordFiltering())
        return row < RawRowCount() ? row : -1;
    const std::vector<int>& rows = Positions();
    return row < static_cast<int>(rows.size()) ? rows[row] : -1;
}

int TLwDataSet::PositionOfRaw(int raw) const
{
    if (raw < 0 || raw >= RawRowCount())
        return -1;
    if (!IsRecordFiltering())
        return raw;
    const std::vector<int>& rows = Positions();
    // The map is ascending, so a binary search serves; looking for hidden raw row 2 in 1, 3, 4
    // stops at 3 and yields -1.
    const auto it = std::lower_bound(rows.begin(), rows.end(), raw);
    return it != rows.end() && *it == raw ? static_cast<int>(it - rows.begin()) : -1;
}

int TLwDataSet::PositionCount() const
{
    return IsRecordFiltering() ? static_cast<int>(Positions().size()) : RawRowCount();
}

void TLwDataSet::EnableControls()
{
    if (disableCount_ == 0)
        return;
    if (--disableCount_ == 0 && missedEvents_) {
        // Cleared before sending, so that a source which disables and enables controls while
        // handling the event does not set off another one by that alone.
        missedEvents_ = false;
        NotifyDataEvent(TDataEvent::DataChanged);
    }
}

void TLwDataSet::NotifyDataEvent(TDataEvent event, int row)
{
    // Without sources the event is dropped, not remembered for EnableControls.
    if (sources_.isEmpty())
        return;
    if (disableCount_ > 0) {
        missedEvents_ = true;
        return;
    }
    // A copy: a bound window may detach its source while it hears the event.
    const QList<TLwDataSource*> sources = sources_;
    for (TLwDataSource* s : sources)
        if (sources_.contains(s))
            s->Receive(event, row);
}

void TLwDataSet::AttachSource(TLwDataSource* source)
{
    if (!sources_.contains(source))
        sources_.append(source);
}

void TLwDataSet::DetachSource(TLwDataSource* source)
{
    sources_.removeAll(source);
}

QString TLwDataSet::DefaultDisplayText(const QVariant& value, TFieldType type)
{
    if (VarIsEmptyOrNull(value))
        return QString();
    if (VarHolds<TDateTime>(value)) {
        const TDateTime d = value.value<TDateTime>();
        // The field type outranks the value: a time field shows no date, and a date field hides
        // the time part even when it is set.
        if (type == ftTime)
            return d.ToQTime().toString(QStringLiteral("hh:mm:ss"));
        if (d.TimePart().IsZero() || type == ftDate)
            return d.ToQDate().toString(QStringLiteral("dd.MM.yyyy"));
        return d.ToQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    if (VarHolds<Currency>(value))
        return value.value<Currency>().ToShortString();
    if (VarHolds<bool>(value))
        return YesNoText(value.toBool());
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
    if (VarHolds<double>(value) || VarHolds<float>(value))
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

bool TLwDataSet::KeyValuesMatch(const QVariant& a, const QVariant& b, bool caseInsensitive)
{
    const bool aNull = VarIsEmptyOrNull(a);
    const bool bNull = VarIsEmptyOrNull(b);
    if (aNull || bNull)
        return aNull == bNull;
    // Two money values are compared as Currency, before the conversion to double below could round
    // them.
    if (VarHolds<Currency>(a) && VarHolds<Currency>(b))
        return a.value<Currency>() == b.value<Currency>();
    auto number = [](const QVariant& v, double& out) {
        if (VarHolds<Currency>(v) || VarIsDate(v)) {
            out = VarToNumber(v);
            return true;
        }
        if (VarHolds<QString>(v) || VarHolds<QByteArray>(v))
            return false;
        bool ok = false;
        out = v.toDouble(&ok);
        return ok;
    };
    double x = 0;
    double y = 0;
    if (number(a, x) && number(b, y))
        return x == y;
    if (VarHolds<QByteArray>(a) && VarHolds<QByteArray>(b))
        return a.toByteArray() == b.toByteArray();
    return a.toString().compare(b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

TBookmark TLwDataSet::RowBookmark(int row) const
{
    if (!Active())
        return TBookmark();
    // The bookmark holds the raw row, so a change of filter alone does not make it point at
    // another row.
    const int raw = RawRowAt(row);
    return raw < 0 ? TBookmark() : TBookmark(raw);
}

int TLwDataSet::BookmarkRow(const TBookmark& bookmark) const
{
    return bookmark && Active() ? PositionOfRaw(*bookmark) : -1;
}

// Refuses every write by default; a dataset that allows editing must override it.
void TLwDataSet::SetRowValue(int row, int field, const QVariant& value)
{
    Q_UNUSED(row);
    Q_UNUSED(field);
    Q_UNUSED(value);
    throw Exception(QStringLiteral("Данные нельзя изменить"));
}
