#include "davoruz/records/gui/prprotindsved.h"

#include "libmain/db/runquery.h"
#include "libmain/print/engine/waitcursor.h"
#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "payroll/refs/coubranches.h"

namespace davoruz {

namespace {

constexpr int kFixedWidth = 340;
constexpr int kValueWidth = 400;
constexpr int kLineHeight = 20;

QString ProtSum(const Currency& sum)
{
    return FormatDisplayNumber(QStringLiteral("#,##0.00;;"), sum.ToDouble());
}

QString ProtDate(const QDate& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString ProtNames(const QStringList& names)
{
    return QString::number(names.size()) + (names.isEmpty() ? QString() : QStringLiteral("  ") + names.join(u','));
}

} // namespace

TPrProtIndSved::TPrProtIndSved()
{
    ReportTitle = QStringLiteral("Протокол формирования пачки ПФР");
    TitlePP->SetQuery(nullptr);
    for (const QString& fixed :
         {QStringLiteral("Протокол формирования пачки ПФР от "), QStringLiteral("RUZ"), QStringLiteral("№ пачки"),
          QStringLiteral("Страховая часть"), QStringLiteral("Накопительная часть"),
          QStringLiteral("Возраст работников минимальный"), QStringLiteral("Возраст работников максимальный"),
          QStringLiteral("Карточек без даты рождения"), QStringLiteral("Количество пустых страховых номеров"),
          QStringLiteral("Карточек без паспортных данных"), QStringLiteral("Карточек без адреса"),
          QStringLiteral("В корректирующую пачку помещены "), QStringLiteral("Подпись:")})
        AddLine(fixed);
    lines_.first().first->Font.setBold(true);
    TitlePP->Height = top_ + kLineHeight;
}

TprLabel* TPrProtIndSved::AddLine(const QString& fixed)
{
    auto* label = TitlePP->Add<TprLabel>(20, top_, kFixedWidth, kLineHeight);
    label->Caption = fixed;
    label->Font = QFont(QStringLiteral("Arial"), 10);
    auto* value = TitlePP->Add<TprLabel>(20 + kFixedWidth, top_, kValueWidth, kLineHeight);
    value->Font = label->Font;
    value->WordWrap = true;
    value->AutoSize = false;
    value->Tag = 1;
    lines_.append(qMakePair(label, value));
    top_ += fixed == QStringLiteral("Подпись:") ? kLineHeight : kLineHeight + 6;
    return value;
}

void TPrProtIndSved::FillIndSvedProtocol(int year, int quarter, int reg, int pack, const QDate& today)
{
    const TIndSvedProtocol p = ReadIndSvedProtocol(year, quarter, reg, pack, today);
    const auto ages = [&](int age, const QDate& birth, const QString& family) {
        return p.HasAges ? QString::number(age) + QStringLiteral("   ") + ProtDate(birth) + u' ' + family : QString();
    };
    const QStringList values{
        ProtDate(today) + QStringLiteral("  за ") + QString::number(year) + QStringLiteral(" г. ")
            + QString::number(quarter) + QStringLiteral("  кв."),
        reg == 0 ? QStringLiteral("Все") : GetCouName(reg),
        QString::number(pack),
        ProtSum(p.StrSum),
        ProtSum(p.NakSum),
        ages(p.MinAge, p.YoungestBirth, p.YoungestFamily),
        ages(p.MaxAge, p.OldestBirth, p.OldestFamily),
        ProtNames(p.NoBirthDay),
        ProtNames(p.NoStNom),
        ProtNames(p.NoDocument),
        ProtNames(p.NoAddress),
        QString::number(p.Corrective),
        QString(),
    };
    for (int i = 0; i < lines_.size(); ++i)
        lines_[i].second->Caption = values.value(i);
    // Long lists of surnames take the lines they need.
    int top = 40;
    for (auto& [fixed, value] : lines_) {
        const int rows = qMax(1, int(value->Caption.size() / 70 + 1));
        fixed->Top = top;
        value->Top = top;
        value->Height = rows * kLineHeight;
        top += rows * kLineHeight + 6;
    }
    TitlePP->Height = top + kLineHeight;
}

QList<QPair<QString, QString>> TPrProtIndSved::Lines() const
{
    QList<QPair<QString, QString>> out;
    for (const auto& [fixed, value] : lines_)
        out.append(qMakePair(fixed->Caption, value->Caption));
    return out;
}

bool ShowIndSvedProtocol(int year, int quarter, int reg, int pack)
{
    TPrProtIndSved report;
    {
        TWaitCursor wait;
        try {
            report.FillIndSvedProtocol(year, quarter, reg, pack, Today().ToQDate());
        } catch (const std::exception& e) {
            ShowQueryError(e);
            return false;
        }
    }
    return RunFormReport(report, true);
}

} // namespace davoruz
