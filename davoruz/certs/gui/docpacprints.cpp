/*
 * Lays out and fills two printed documents over a set of certificate keys: the register of a
 * packet and the summary certificate. The constructors build the panels and fixed texts;
 * BeforePrint reads the figures and gives the detail query its SQL, after which the OnBeforePrint
 * handlers fill the cells from the current row. The summary's pages share a base class with the
 * panel setup, cell helpers and line counter, and are run as one report. The handlers capture
 * this, so a form must stay alive and in place while it prints.
 */
#include "davoruz/certs/gui/docpacprints.h"

#include "davoruz/certs/docpacs.h"
#include "davoruz/xml/taxparams.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/settings/sqltstrings.h"
#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "libmain/util/strutils.h"

namespace davoruz {

namespace {

const QString kSummaryTitle = QStringLiteral("Сводная справка о доходах физических лиц");

// The register shows a zero as 0.00, unlike SummaryMoneyText. The conversion to double serves the
// display only; sums are added up as Currency.
QString PacMoney(Currency c)
{
    return FormatDisplayNumber(QStringLiteral("#,##0.00"), c.ToDouble());
}

// Sums as the summary prints them: thousands apart, a zero left blank.
QString SummaryMoneyText(Currency c)
{
    // The third section of the format applies to zero and holds a single space, which trimmed()
    // removes: 0 gives an empty string, while -5 gives its amount with a minus and two decimals.
    return FormatDisplayNumber(QStringLiteral("#,##0.00;-#,##0.00; "), c.ToDouble()).trimmed();
}

QString SummaryMoney(const TLwField& field)
{
    return SummaryMoneyText(field.AsCurrency());
}

QString ParValue(const TSqlTStrings& pars, const QString& name)
{
    return EnterpriseValue(pars, name);
}

void BoldLabel(TprLabel* label)
{
    label->Font.setBold(true);
}

} // namespace

// The labels whose text depends on the packet's data: the constructor leaves them empty and
// BeforePrint fills them. They are plain pointers to labels placed on the panels, and nothing here
// deletes them.
struct TpReestrForm::Labels {
    TprLabel* Number = nullptr;
    TprLabel* Count = nullptr;
    TprLabel* TotalInc = nullptr;
    TprLabel* TotalCalc = nullptr;
    TprLabel* TotalTax = nullptr;
};

// The tax office text is taken from pars now, because BeforePrint needs it and pars is not at hand
// there.
TpReestrForm::TpReestrForm(const QList<int>& keys, int packet, int year, TDateTime presented, const TSqlTStrings& pars)
    : labels_(std::make_unique<Labels>()),
      keys_(keys),
      packet_(packet),
      year_(year),
      presented_(presented),
      gni_(EnterpriseValue(pars, kParGni))
{
    ReportTitle = QStringLiteral("Реестр сведений о доходах физических лиц");
    TitlePP->SetQuery(nullptr);
    // The detail panel is tied to DetailQR here, but the query gets its SQL only in BeforePrint.
    DetailPP->SetQuery(DetailQR.get());
    Labels& l = *labels_;

    TitlePP->Height = 190;
    TitlePP->Border = false;
    BoldLabel(AddFormText(TitlePP, 0, 0, 710, 20, QStringLiteral("РЕЕСТР"), 2));
    AddFormText(TitlePP, 0, 20, 710, 18, QStringLiteral("сведений о доходах физических лиц за %1 год ").arg(year), 2);
    l.Number = AddFormText(TitlePP, 0, 40, 710, 18, QString(), 2);
    AddFormText(TitlePP, 0, 66, 710, 18, QStringLiteral("Налоговый агент: ") + ParValue(pars, kParFullName));
    AddFormText(TitlePP, 0, 84, 710, 18,
                QStringLiteral("ИНН налогового агента: ") + ParValue(pars, kParInn) + u'/' + ParValue(pars, kParKpp));
    AddFormText(TitlePP, 0, 102, 710, 18,
                QStringLiteral("ФИО главного бухгалтера : ") + ParValue(pars, QStringLiteral("Главный бухгалтер")));
    l.Count = AddFormText(TitlePP, 0, 120, 710, 18, QString());
    BoldLabel(AddFormText(TitlePP, 0, 150, 710, 18, QStringLiteral("ПРЕДСТАВЛЕННЫЕ ДОКУМЕНТЫ"), 2));

    // One table places both the headings and the detail cells, so they line up. The columns adjoin
    // and end at 590 + 120 = 710, the width of the title lines. The field names must match the
    // columns RegisterDetailSql returns.
    const struct {
        int x, w;
        const char* caption;
        const char* field;
    } columns[] = {{0, 80, "Номер\nсправки", "NumReg"},
                   {80, 270, "ФИО(1)", "EmpName"},
                   {350, 120, "Общая сумма дохода(2)", "Inc"},
                   {470, 120, "Общая сумма налога исчисленная(3)", "TaxCalc"},
                   {590, 120, "Общая сумма налога удержанная(4)", "Tax"}};
    PageHeaderPP->Height = 48;
    PageHeaderPP->Border = false;
    DetailPP->Height = 18;
    DetailPP->Border = false;
    // The captions are Cyrillic and are read as UTF-8; the field names are plain ASCII, so Latin-1
    // is enough.
    for (const auto& c : columns) {
        AddFormText(PageHeaderPP, c.x, 0, c.w, 48, QString::fromUtf8(c.caption), 2, kFormBox);
        const QString field = QString::fromLatin1(c.field);
        // Money columns are recognised by position, from x = 350 on. Shifting the columns means
        // changing this bound too, or sums would print as plain text.
        const bool money = c.x >= 350;
        // The handler copies field and money, since the loop's variables are gone by the time rows
        // are printed. Sums get alignment 1, the certificate number is centred with 2 and the name
        // gets 0.
        AddFormText(DetailPP, c.x, 0, c.w, 18, QString(), money ? 1 : (c.x == 0 ? 2 : 0), kFormBox)->OnBeforePrint =
            [this, field, money](TPrCustomLabel& label) {
                const TLwField value = DetailQR->FieldByName(field);
                label.Caption = money ? PacMoney(value.AsCurrency()) : value.AsString().trimmed();
            };
    }
    PageFooterPP->Height = 0;
    PageFooterPP->Border = false;

    FooterPP->Height = 330;
    FooterPP->Border = false;
    // The totals row repeats the positions of the table above by hand: this box spans the name
    // column, 80 to 350, and the three sums stand under their own columns.
    AddFormText(FooterPP, 80, 0, 270, 18, QStringLiteral("Итого"), 1, kFormBox);
    l.TotalInc = AddFormText(FooterPP, 350, 0, 120, 18, QString(), 1, kFormBox);
    l.TotalCalc = AddFormText(FooterPP, 470, 0, 120, 18, QString(), 1, kFormBox);
    l.TotalTax = AddFormText(FooterPP, 590, 0, 120, 18, QString(), 1, kFormBox);
    AddFormText(FooterPP, 0, 36, 300, 18, QStringLiteral("Подпись налогового агента "));
    // An empty label with only its bottom frame makes the line to sign on; the same is done for
    // the lines below.
    AddFormText(FooterPP, 300, 36, 160, 18, QString(), 0, LwFrBottom);
    AddFormText(FooterPP, 480, 36, 60, 18, QStringLiteral("М.П."));
    AddFormText(FooterPP, 0, 64, 710, 18,
                QStringLiteral("Дата представления в налоговый орган ") + DateToLongStr(presented));
    AddFormText(FooterPP, 0, 92, 300, 18, QStringLiteral("Дата принятия в налоговый орган"));
    AddFormText(FooterPP, 300, 92, 160, 18, QString(), 0, LwFrBottom);
    AddFormText(FooterPP, 0, 120, 300, 18, QStringLiteral("Подпись работника налогового органа "));
    AddFormText(FooterPP, 300, 120, 160, 18, QString(), 0, LwFrBottom);
    const QStringList notes{QStringLiteral("Данные по представленным документам указываются в соответствии со"),
                            // The form's year is the packet's, not a year fixed in the text.
                            QStringLiteral(" Справкой о доходах физического лица за %1 год (форма 2-НДФЛ )").arg(year),
                            QStringLiteral("(1) П.2.3"), QStringLiteral("(2) П.3.4 + п.4.1 +  п.5.2 +  п.7."),
                            QStringLiteral("(3) П.6.1."), QStringLiteral("(4) П.6.2.")};
    // The six notes stand 18 apart from 160 on: the last begins at 160 + 5 * 18 = 250 and ends at
    // 268, within the footer's height of 330.
    for (int i = 0; i < notes.size(); ++i)
        AddFormText(FooterPP, 0, 160 + i * 18, 710, 18, notes.at(i));
}

// Defined here because Labels is complete only in this file, and destroying labels_ needs the
// complete type.
TpReestrForm::~TpReestrForm() = default;

void TpReestrForm::BeforePrint()
{
    // The count and the totals come from this reading, while the printed rows come from
    // RegisterDetailSql. Both work on keys_, and they must keep to the same certificates for the
    // totals to agree with the rows.
    const TPacketRegister reg = ReadPacketRegister(keys_);
    Labels& l = *labels_;
    // Each text stands right after the previous one.
    l.Number->Caption = QStringLiteral("Реестр № ") + QString::number(packet_) + QStringLiteral(" от ")
                        + DateToLongStr(reg.PackDate) + QStringLiteral(" в ") + gni_;
    l.Count->Caption =
        QStringLiteral("Количество представленных документов (Справок о доходах ):") + QString::number(reg.Count);
    Currency inc, calc, tax;
    for (const TRegisterLine& line : reg.Lines) {
        inc += line.Inc;
        calc += line.TaxCalc;
        tax += line.Tax;
    }
    l.TotalInc->Caption = PacMoney(inc);
    l.TotalCalc->Caption = PacMoney(calc);
    l.TotalTax->Caption = PacMoney(tax);
    DetailQR->SetSql(RegisterDetailSql(keys_));
}

namespace {

// A page of the summary: its caption, its detail query over the set, and
// its line numbers counted from 1.
class TSummaryPage : public TPrDetailForm {
public:
    // The query text is only stored here and reaches DetailQR in BeforePrint, so building a page
    // runs no detail query.
    explicit TSummaryPage(QStringList sql) : sql_(std::move(sql))
    {
        ReportTitle = kSummaryTitle;
        TitlePP->SetQuery(nullptr);
        DetailPP->SetQuery(DetailQR.get());
        TitlePP->Border = false;
        // Panels start with height 0 and without borders; a derived page sets its title's height
        // and enlarges only what it uses, as the last page does with the footer.
        PageHeaderPP->Height = 0;
        PageHeaderPP->Border = false;
        DetailPP->Height = 18;
        DetailPP->Border = false;
        PageFooterPP->Height = 0;
        PageFooterPP->Border = false;
        FooterPP->Height = 0;
        FooterPP->Border = false;
    }

protected:
    void BeforePrint() override
    {
        // Without the reset, a form printed a second time would go on numbering from where the
        // first printing stopped.
        line_ = 0;
        DetailQR->SetSql(sql_);
    }
    // Reads the row the detail query stands on, so it is meant for the print handlers. Trimming
    // lets a field of blanks pass the isEmpty tests as empty.
    QString Field(const char* name) const
    {
        return DetailQR->FieldByName(QString::fromLatin1(name)).AsString().trimmed();
    }
    QString Money(const char* name) const { return SummaryMoney(DetailQR->FieldByName(QString::fromLatin1(name))); }
    // A detail cell filled from the current row.
    void Cell(int x, int w, int align, std::function<QString()> text)
    {
        // The text function is moved into the handler and called again for each row, so it must
        // look up its values when called and not hold them from the constructor.
        AddFormText(DetailPP, x, 0, w, 18, QString(), align, kFormBox)->OnBeforePrint =
            [text = std::move(text)](TPrCustomLabel& label) { label.Caption = text(); };
    }
    // Each column is a pair of left edge and width. captions needs at least as many entries as
    // columns, because both lists are read with the same index.
    void Heads(TPrintPanel* panel, int y, const QList<std::pair<int, int>>& columns, const QStringList& captions)
    {
        for (int i = 0; i < columns.size(); ++i)
            AddFormText(panel, columns.at(i).first, y, columns.at(i).second, 32, captions.at(i), 2, kFormBox);
    }

    // The number of the last line printed; handlers raise it before use, so the first row gets 1.
    int line_ = 0;

private:
    QStringList sql_;
};

// Sections 1 and 2 of the summary: the tax agent's details in the title and one row per income
// line below.
class TRep2_NDFL_Svod2 : public TSummaryPage {
public:
    TRep2_NDFL_Svod2(const QList<int>& keys, const TSummaryHeading& heading, const TSqlTStrings& pars)
        : TSummaryPage(SummaryIncomeSql(keys)), keys_(keys)
    {
        TitlePP->Height = 200;
        AddFormText(TitlePP, 510, 0, 200, 16, QStringLiteral("Форма 2-НДФЛ (ОП)"), 1);
        BoldLabel(AddFormText(TitlePP, 0, 20, 710, 18, QStringLiteral("СВОДНАЯ СПРАВКА О ДОХОДАХ ФИЗИЧЕСКИХ ЛИЦ"), 2));
        // Left empty because the year comes from the certificates and is read only in BeforePrint;
        // the number is kept in number_ until then.
        year_ = AddFormText(TitlePP, 0, 40, 710, 18, QString(), 2);
        number_ = heading.Number;
        BoldLabel(AddFormText(TitlePP, 0, 66, 710, 18, QStringLiteral("1. Данные о налоговом агенте")));
        AddFormText(TitlePP, 0, 84, 250, 18, QStringLiteral("1.1. ИНН/КПП"));
        AddFormText(TitlePP, 250, 84, 460, 18, ParValue(pars, kParInn) + u'/' + ParValue(pars, kParKpp), 0, LwFrBottom);
        AddFormText(TitlePP, 0, 102, 250, 18, QStringLiteral("1.2. Наименование налогового агента"));
        AddFormText(TitlePP, 250, 102, 460, 36, ParValue(pars, kParFullName), 0, LwFrBottom);
        BoldLabel(AddFormText(TitlePP, 0, 144, 710, 18, QStringLiteral("2. Доходы по видам")));
        // The columns fill the width from 0 to 710. The Cell calls below repeat these edges and
        // widths, so a change here has to be made there as well.
        Heads(TitlePP, 166, {{0, 100}, {100, 120}, {220, 180}, {400, 120}, {520, 190}},
              {QStringLiteral("Код строки"), QStringLiteral("Коды доходов"), QStringLiteral("Сумма доходов"),
               QStringLiteral("Коды вычетов"), QStringLiteral("Сумма вычетов")});
        // Calling this handler moves the counter, so the numbers 2.1., 2.2. and so on hold only if
        // it is called once per row.
        Cell(0, 100, 2, [this] { return QStringLiteral("2.%1.").arg(++line_); });
        Cell(100, 120, 2, [this] { return Field("IncShifr"); });
        Cell(220, 180, 1, [this] { return Money("LstSum"); });
        Cell(400, 120, 2, [this] { return Field("DedShifr"); });
        Cell(520, 190, 1, [this] { return Money("DedSum"); });
    }

protected:
    void BeforePrint() override
    {
        // The base call has to stay: it resets the line counter and gives DetailQR its SQL.
        TSummaryPage::BeforePrint();
        // The year of the first income line; blank without one.
        const int year = ReadSummaryData(keys_).Year;
        year_->Caption = QStringLiteral("за ") + (year > 0 ? QString::number(year) : QString())
                         + QStringLiteral(" год  №") + number_;
    }

private:
    QList<int> keys_;
    TprLabel* year_ = nullptr;
    QString number_;
};

// Section 3: each printed row carries two standard deductions side by side, as the query pairs
// them.
class TRep2_NDFL_Svod3 : public TSummaryPage {
public:
    explicit TRep2_NDFL_Svod3(const QList<int>& keys) : TSummaryPage(SummaryDeductionPairsSql(keys))
    {
        TitlePP->Height = 64;
        BoldLabel(AddFormText(TitlePP, 0, 10, 710, 18, QStringLiteral("3. Стандартные вычеты")));
        const QStringList heads{QStringLiteral("Код строки"), QStringLiteral("Коды вычетов"),
                                QStringLiteral("Сумма вычетов")};
        Heads(TitlePP, 32, {{0, 90}, {90, 110}, {200, 150}}, heads);
        // The right half repeats the left one shifted by 360, which leaves a gap of 10 after the
        // left half's edge at 350.
        Heads(TitlePP, 32, {{360, 90}, {450, 110}, {560, 150}}, heads);
        // The number comes from the query and not from line_, because one row holds two deductions
        // whose numbers do not follow each other.
        Cell(0, 90, 2, [this] { return QStringLiteral("3.%1.").arg(Field("Id0")); });
        Cell(90, 110, 2, [this] { return Field("DedShifr0"); });
        Cell(200, 150, 1, [this] { return Money("DedSum0"); });
        // With an odd number of deductions one is left without a partner on the right. An empty
        // Id1 marks that, and both the line number and the sum then print as empty text instead of
        // a bare "3..".
        Cell(360, 90, 2, [this] {
            const QString id = Field("Id1");
            return id.isEmpty() ? QString() : QStringLiteral("3.%1.").arg(id);
        });
        Cell(450, 110, 2, [this] { return Field("DedShifr1"); });
        Cell(560, 150, 1, [this] { return Field("Id1").isEmpty() ? QString() : Money("DedSum1"); });
    }
};

// Makes a detail query out of constants, so that the report has one row to walk for each line
// code. SummaryTotalLines is called without totals just for its codes, so it must accept an empty
// list and return the same codes as it does with figures.
QStringList SummaryCodesSql()
{
    QStringList values;
    for (const TSummaryLine& line : SummaryTotalLines({}))
        values << QStringLiteral("('%1')").arg(line.Code);
    // The codes are sorted as text, and that order is the printed one. They are put between quotes
    // as they are, so a code must not contain an apostrophe.
    return {QStringLiteral("SELECT NN FROM (VALUES ") + values.join(u',') + QStringLiteral(") v(NN) ORDER BY NN")};
}

// Sections 4 to 7: the query supplies only the codes, while names and sums are looked up by code
// in lines_.
class TRep2_NDFL_Svod4 : public TSummaryPage {
public:
    explicit TRep2_NDFL_Svod4(const QList<int>& keys) : TSummaryPage(SummaryCodesSql()), keys_(keys)
    {
        TitlePP->Height = 52;
        Heads(TitlePP, 10, {{0, 100}, {100, 430}, {530, 180}},
              {QStringLiteral("Код строки"), QStringLiteral("Наименование показателя"), QStringLiteral("Сумма")});
        Cell(0, 100, 2, [this] { return Field("NN"); });
        auto* name = AddFormText(DetailPP, 100, 0, 430, 18, QString(), 0, kFormBox);
        // One label serves all rows, so the alignment is set both ways each time; otherwise the
        // rows after a heading would stay centred.
        name->OnBeforePrint = [this](TPrCustomLabel& label) {
            const TSummaryLine line = Line();
            label.Caption = line.Name;
            // The headings of the rates stand centred over their lines.
            label.Alignment = line.Heading ? 2 : 0;
        };
        // A line without a sum and a line whose sum is zero both print an empty cell.
        Cell(530, 180, 1, [this] {
            const TSummaryLine line = Line();
            return line.HasSum ? SummaryMoneyText(line.Sum) : QString();
        });
    }

protected:
    void BeforePrint() override
    {
        TSummaryPage::BeforePrint();
        // The lines are worked out once per printing, before the first row, and the cell handlers
        // only search them.
        lines_ = SummaryTotalLines(ReadSummaryData(keys_).Totals);
    }

private:
    TSummaryLine Line() const
    {
        // A code not found in lines_ yields a default line: no name, not a heading and no sum, so
        // just the code is printed.
        const QString code = Field("NN");
        for (const TSummaryLine& line : lines_)
            if (line.Code == code)
                return line;
        return {};
    }

    QList<int> keys_;
    QList<TSummaryLine> lines_;
};

// Section 8, the tax transferred, and the closing block with signatures and date, which stands in
// this page's footer because the page is printed last.
class TRep2_NDFL_Svod8 : public TSummaryPage {
public:
    TRep2_NDFL_Svod8(const QList<int>& keys, const TSummaryHeading& heading) : TSummaryPage(SummaryTransferSql(keys))
    {
        TitlePP->Height = 84;
        BoldLabel(AddFormText(
            TitlePP, 0, 10, 710, 36,
            QStringLiteral("8. Общая сумма налога, перечисленная в бюджет с доходов отчетного налогового периода")));
        Heads(TitlePP, 50, {{0, 100}, {100, 250}, {350, 160}, {510, 200}},
              {QStringLiteral("Код строки"), QStringLiteral("КБК"), QStringLiteral("Код ОКТМО"),
               QStringLiteral("Сумма налога")});
        Cell(0, 100, 2, [this] { return QStringLiteral("8.%1.").arg(++line_); });
        // The cells fetch fields by name, so CBC can stand before OKATO here although the query
        // lists them the other way round.
        Cell(100, 250, 2, [this] { return Field("CBC"); });
        Cell(350, 160, 2, [this] { return Field("OKATO"); });
        Cell(510, 200, 1, [this] { return Money("LstSum"); });

        // Replaces the base page's height of 0. The signature blocks start at 24 and 68, the stamp
        // mark stands at 112, and the date at 140 ends at 158, inside the 170.
        FooterPP->Height = 170;
        int y = 24;
        for (const auto& [who, name] : {std::pair{QStringLiteral("Руководитель"), heading.Boss},
                                        std::pair{QStringLiteral("Главный бухгалтер"), heading.Accountant}}) {
            AddFormText(FooterPP, 0, y, 180, 18, who);
            AddFormText(FooterPP, 180, y, 160, 18, QString(), 0, LwFrBottom);
            AddFormText(FooterPP, 180, y + 18, 160, 14, QStringLiteral("(Подпись)"), 2);
            AddFormText(FooterPP, 360, y, 300, 18, Slashed(name));
            AddFormText(FooterPP, 360, y + 18, 300, 14, QStringLiteral("(Подпись)"), 0);
            y += 44;
        }
        AddFormText(FooterPP, 0, y, 100, 18, QStringLiteral("М.П."));
        // A blank date leaves a pattern to be filled in by hand; otherwise the text is printed
        // exactly as given, since the trimming serves the test only.
        const QString date = heading.Date.trimmed().isEmpty() ? QStringLiteral("___.___.______") : heading.Date;
        AddFormText(FooterPP, 0, y + 28, 500, 18, QStringLiteral("Дата составления  ") + date + QStringLiteral(" г."));
    }
};

} // namespace

bool PrintSummaryCertificate(const QList<int>& keys, const TSummaryHeading& heading, const TSqlTStrings& pars,
                             bool preview)
{
    // The four pages make one document, shown or printed as a whole.
    TRep2_NDFL_Svod2 page2(keys, heading, pars);
    TRep2_NDFL_Svod3 page3(keys);
    TRep2_NDFL_Svod4 page4(keys);
    TRep2_NDFL_Svod8 page8(keys, heading);
    // The order of this list is the order of the sections. The pages are locals passed by address,
    // so the preview or printing must be finished with them when this call returns.
    return RunFormReportsAsOne({&page2, &page3, &page4, &page8}, preview);
}

} // namespace davoruz
