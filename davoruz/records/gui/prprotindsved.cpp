/*
 * Builds and shows the printed protocol of one pack as a column of lines, each a fixed text with
 * one or three value labels beside it. LineDefs sets the lines, the protected constructor makes
 * their labels, and a FillIndSvedProtocol reads the figures and hands them to SetValues, which
 * writes the captions and places the lines. Values meet their lines by position alone, so the
 * lists built by HeadValues, MissingValues and the fill methods must keep the order of LineDefs.
 * ShowProtocol wraps filling and preview for both forms of the protocol.
 */
#include "davoruz/records/gui/prprotindsved.h"

#include "davoruz/records/indsved4.h"
#include "libmain/db/runquery.h"
#include "libmain/print/engine/waitcursor.h"
#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "payroll/refs/coubranches.h"

namespace davoruz {

namespace {

constexpr int kFixedWidth = 340;
constexpr int kValueWidth = 400;
constexpr int kLineHeight = 20;
constexpr int kFirstTop = 40;

QString ProtSum(const Currency& sum)
{
    return FormatDisplayNumber(QStringLiteral("#,##0.00;;"), sum.ToDouble());
}

QString ProtDate(const QDate& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

// The count comes first, then the names: two people give "2  A,B", an empty list just "0".
QString ProtNames(const QStringList& names)
{
    return QString::number(names.size()) + (names.isEmpty() ? QString() : QStringLiteral("  ") + names.join(u','));
}

// Returns false when filling throws a std::exception, after showing the error, and then no preview
// opens. Otherwise the result is that of RunFormReport.
template <class Fill>
bool ShowProtocol(TPrProtIndSved& report, const Fill& fill)
{
    {
        // The inner block ends the wait cursor's life before the preview opens.
        TWaitCursor wait;
        try {
            fill();
        } catch (const std::exception& e) {
            ShowQueryError(e);
            return false;
        }
    }
    return RunFormReport(report, true);
}

} // namespace

// LineDefs is static, so it can run here before the object exists.
TPrProtIndSved::TPrProtIndSved() : TPrProtIndSved(LineDefs(false))
{}

// The quarterly form gets 13 lines: five filled by HeadValues, seven by MissingValues and the
// signature. The late form gets 22, with two sums after the first five and, before the signature,
// two name lists and five monthly lines. A line added or moved here needs the same change in the
// fill methods.
QList<TPrProtIndSved::TProtLineDef> TPrProtIndSved::LineDefs(bool late)
{
    QList<TProtLineDef> lines{{QStringLiteral("Протокол формирования пачки ПФР от ")},
                              {QStringLiteral("RUZ")},
                              {QStringLiteral("№ пачки")},
                              {QStringLiteral("Страховая часть")},
                              {QStringLiteral("Накопительная часть")}};
    if (late)
        lines << TProtLineDef{QStringLiteral("Выплаты всего")} << TProtLineDef{QStringLiteral("База для начисления")};
    lines << TProtLineDef{QStringLiteral("Возраст работников минимальный")}
          << TProtLineDef{QStringLiteral("Возраст работников максимальный")}
          << TProtLineDef{QStringLiteral("Карточек без даты рождения")}
          << TProtLineDef{QStringLiteral("Количество пустых страховых номеров")}
          << TProtLineDef{QStringLiteral("Карточек без паспортных данных")}
          << TProtLineDef{QStringLiteral("Карточек без адреса")}
          << TProtLineDef{QStringLiteral("В корректирующую пачку помещены ")};
    if (late) {
        lines << TProtLineDef{QStringLiteral("ФИО с отрицательными выплатами")}
              << TProtLineDef{QStringLiteral("ФИО с выплатами за месяц меньше облагаемой")};
        for (const QString& monthly :
             {QStringLiteral("Месяцы квартала"), QStringLiteral("Кол-во застрахованных по месяцам"),
              QStringLiteral("Начислено по месяцам"), QStringLiteral("База по месяцам"),
              QStringLiteral("Превышение по месяцам")})
            lines << TProtLineDef{monthly, 3};
    }
    return lines << TProtLineDef{QStringLiteral("Подпись:")};
}

// Creates the labels at top 0; their real places come from SetValues. The list must not be empty,
// as the first line is taken for the bold heading.
TPrProtIndSved::TPrProtIndSved(const QList<TProtLineDef>& lines)
{
    ReportTitle = QStringLiteral("Протокол формирования пачки ПФР");
    TitlePP->SetQuery(nullptr);
    const QFont font(QStringLiteral("Arial"), 10);
    for (const TProtLineDef& def : lines) {
        TProtLine line;
        line.Fixed = TitlePP->Add<TprLabel>(20, 0, kFixedWidth, kLineHeight);
        line.Fixed->Caption = def.Fixed;
        line.Fixed->Font = font;
        // Three values share the width by integer division: 133 each, at 360, 493 and 626 from the
        // left. qMax keeps a definition with no values from dividing by zero.
        const int width = kValueWidth / qMax(1, def.Values);
        for (int i = 0; i < def.Values; ++i) {
            auto* value = TitlePP->Add<TprLabel>(20 + kFixedWidth + i * width, 0, width, kLineHeight);
            value->Font = font;
            value->WordWrap = true;
            // The height must stay as SetValues sets it, to hold the wrapped rows.
            value->AutoSize = false;
            value->Tag = 1;
            line.Values << value;
        }
        lines_ << line;
    }
    lines_.first().Fixed->Font.setBold(true);
    // Lays the lines out with empty values, so that the form has its places and height before any
    // figures are read.
    SetValues({});
}

// Can be called again: every caption is overwritten, and places are counted afresh from kFirstTop.
void TPrProtIndSved::SetValues(const QList<QStringList>& values)
{
    // Long lists of surnames take the lines they need.
    int top = kFirstTop;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        TProtLine& line = lines_[i];
        int rows = 1;
        for (qsizetype v = 0; v < line.Values.size(); ++v) {
            TprLabel* value = line.Values.at(v);
            // A line or value missing from the list gives an empty text, which is how the
            // signature line stays blank.
            value->Caption = values.value(i).value(v);
            // A row is reckoned at 70 characters for a single value and 23 for each of three. A
            // list of 150 characters takes 150 / 70 + 1 = 3 rows, so its label is 60 high; the
            // longest value sets the rows of the whole line.
            rows = qMax(rows, int(value->Caption.size() / (70 / line.Values.size()) + 1));
        }
        line.Fixed->Top = top;
        for (TprLabel* value : line.Values) {
            value->Top = top;
            value->Height = rows * kLineHeight;
        }
        // A one-row line at 40 puts the next one at 66.
        top += rows * kLineHeight + 6;
    }
    TitlePP->Height = top + kLineHeight;
}

// Gives exactly five values, for the first five lines of LineDefs. The quarter is printed as
// passed, counted from 1.
QStringList TPrProtIndSved::HeadValues(const TIndSvedProtocol& p, int year, int quarter, int reg, int pack,
                                       const QDate& today) const
{
    return {ProtDate(today) + QStringLiteral("  за ") + QString::number(year) + QStringLiteral(" г. ")
                + QString::number(quarter) + QStringLiteral("  кв."),
            reg == 0 ? QStringLiteral("Все") : GetCouName(reg), QString::number(pack), ProtSum(p.StrSum),
            ProtSum(p.NakSum)};
}

QStringList TPrProtIndSved::MissingValues(const TIndSvedProtocol& p) const
{
    // Without any known age the value stays empty, so that a meaningless 0 is not printed.
    const auto ages = [&](int age, const QDate& birth, const QString& family) {
        return p.HasAges ? QString::number(age) + QStringLiteral("   ") + ProtDate(birth) + u' ' + family : QString();
    };
    // Seven values in the order of LineDefs, from the minimal age to the corrective records. The
    // least age goes with the youngest person's birth date and surname, the greatest with the
    // oldest's.
    return {ages(p.MinAge, p.YoungestBirth, p.YoungestFamily),
            ages(p.MaxAge, p.OldestBirth, p.OldestFamily),
            ProtNames(p.NoBirthDay),
            ProtNames(p.NoStNom),
            ProtNames(p.NoDocument),
            ProtNames(p.NoAddress),
            QString::number(p.Corrective)};
}

void TPrProtIndSved::FillIndSvedProtocol(int year, int quarter, int reg, int pack, const QDate& today)
{
    const TIndSvedProtocol p = ReadIndSvedProtocol(year, quarter, reg, pack, today);
    QList<QStringList> values;
    // Each text becomes a list of one, since SetValues takes a list of values for every line.
    for (const QString& value : HeadValues(p, year, quarter, reg, pack, today) + MissingValues(p))
        values << QStringList{value};
    SetValues(values);
}

// Reads the labels back, so it gives what the last SetValues wrote. The signature line is included
// with an empty text, and a monthly line with no values gives "||".
QList<QPair<QString, QString>> TPrProtIndSved::Lines() const
{
    QList<QPair<QString, QString>> out;
    for (const TProtLine& line : lines_) {
        QStringList values;
        for (const TprLabel* value : line.Values)
            values << value->Caption;
        out.append(qMakePair(line.Fixed->Caption, values.join(u'|')));
    }
    return out;
}

TPrProtIndSved4::TPrProtIndSved4() : TPrProtIndSved(LineDefs(true))
{}

// The common figures are read from IncIndSved4, and ReadIndSved4Protocol adds those of this form.
// The values are appended strictly in the order of LineDefs(true).
void TPrProtIndSved4::FillIndSvedProtocol(int year, int quarter, int reg, int pack, const QDate& today)
{
    const TIndSvedProtocol p = ReadIndSvedProtocol(year, quarter, reg, pack, today, QStringLiteral("IncIndSved4"));
    const TIndSved4Protocol p4 = ReadIndSved4Protocol(year, quarter, reg, pack);
    QList<QStringList> values;
    for (const QString& value : HeadValues(p, year, quarter, reg, pack, today))
        values << QStringList{value};
    values << QStringList{ProtSum(p4.AllSum)} << QStringList{ProtSum(p4.BaseSum)};
    for (const QString& value : MissingValues(p))
        values << QStringList{value};
    values << QStringList{p4.Negative.join(QStringLiteral(", "))}
           << QStringList{p4.BelowBase.join(QStringLiteral(", "))};
    QStringList months, insured, all, base, prev;
    for (int m = 0; m < 3; ++m) {
        // Quarter 2 gives 2 * 3 - 2 = 4, so the months are 4, 5 and 6.
        months << MonthName(quarter * 3 - 2 + m);
        insured << QString::number(p4.Insured[m]);
        // A month without lines prints an empty place instead of a zero sum; the number of insured
        // is printed in any case.
        all << (p4.HasSums[m] ? ProtSum(p4.MonthAll[m]) : QString());
        base << (p4.HasSums[m] ? ProtSum(p4.MonthBase[m]) : QString());
        prev << (p4.HasSums[m] ? ProtSum(p4.MonthPrev[m]) : QString());
    }
    // Each of these lists is one line with three values, so they are not wrapped in lists of one
    // like the texts above.
    values << months << insured << all << base << prev;
    SetValues(values);
}

bool ShowIndSvedProtocol(int year, int quarter, int reg, int pack)
{
    TPrProtIndSved report;
    // Today is taken once for the fill, so the heading and the ages rest on the same date.
    return ShowProtocol(report, [&] { report.FillIndSvedProtocol(year, quarter, reg, pack, Today().ToQDate()); });
}

bool PrintProtIndSved4(int year, int quarter, int reg, int pack)
{
    TPrProtIndSved4 report;
    return ShowProtocol(report, [&] { report.FillIndSvedProtocol(year, quarter, reg, pack, Today().ToQDate()); });
}

} // namespace davoruz
