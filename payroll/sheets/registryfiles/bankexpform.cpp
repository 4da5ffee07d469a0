/*
 * Lays out and fills the printed form of a bank registry: title, numbered lines, total and
 * signature blocks. The constructor creates the labels and keeps pointers to those whose text
 * comes later. BeforePrint then reads the header and total of RegistryKey, writes the captions and
 * sets the detail query, while row cells and page numbers are filled by callbacks as their panels
 * print. RegistryKey, Org and OrderBy therefore have to be set before BeforePrint runs.
 */
#include "payroll/sheets/registryfiles/bankexpform.h"

#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/sheets/formtext.h"
#include "payroll/sheets/registryfiles/beoptions.h"
#include "payroll/sheets/registryfiles/registrydata.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QDate>

namespace {

// A blank name gives empty text, so no bare slashes are printed above the signature caption; "
// Name " gives "/ Name /".
QString Transcript(const QString& name)
{
    return name.trimmed().isEmpty() ? QString() : QStringLiteral("/ ") + name.trimmed() + QStringLiteral(" /");
}

// A post of spaces alone counts as missing and yields the caption.
QString PostOr(const QString& post, const QString& caption)
{
    return post.trimmed().isEmpty() ? caption : post.trimmed();
}

// Only the two labels whose text varies are kept; the signing line and the small captions below it
// are fixed at construction.
struct Block {
    TprLabel* Post = nullptr;
    TprLabel* Name = nullptr;
};

} // namespace

// Holds the labels that are written after construction; the others are reached only through their
// own callbacks or never change.
struct TprBankExpForm::Labels {
    TprLabel* Title = nullptr;
    TprLabel* Institution = nullptr;
    TprLabel* Comment = nullptr;
    TprLabel* Budget = nullptr;
    TprLabel* Total = nullptr;
    TprLabel* Pages = nullptr;
    TprLabel* PageNumber = nullptr;
    // BeforePrint finds the signer from the position in this list, so both panels must append
    // their blocks in the same signer order.
    QList<Block> Blocks; // footer, then page footer
};

// The settings are looked up by their Russian names, which must match the stored keys exactly.
// Names and posts are taken untrimmed, as Transcript and PostOr trim them when printing.
TprBankExpForm::Signers TprBankExpForm::Signers::Current()
{
    const TZpMainSettings& s = ZpMainSettings();
    Signers o;
    o.Institution = s.Value(QStringLiteral("Название организации")).trimmed();
    o.Head = s.Value(QStringLiteral("Руководитель"));
    o.HeadPost = s.Value(QStringLiteral("Должность руководителя"));
    o.Accountant = s.Value(QStringLiteral("Главный бухгалтер"));
    o.AccountantPost = s.Value(QStringLiteral("Должность (главного бухгалтера)"));
    o.Personnel = s.Value(QStringLiteral("Начальник кадрового подразделения"));
    o.PersonnelPost = s.Value(QStringLiteral("Должность (начальника кадрового подразделения)"));
    return o;
}

QString TprBankExpForm::TitleText(const QString& regNum, TDateTime regDate)
{
    return QStringLiteral("Реестр №") + regNum.trimmed() + QStringLiteral(" от ") + DateToLongStr(regDate);
}

// Empty until BeforePrint has found the registry, since the label is created without text.
QString TprBankExpForm::Title() const
{
    return labels_->Title->Caption;
}

// The flag fixes how many signature blocks are created, and BeforePrint derives the same number
// from it to assign the signers.
TprBankExpForm::TprBankExpForm(bool withPersonnelHead)
    : labels_(std::make_unique<Labels>()), withPersonnelHead_(withPersonnelHead)
{
    ReportTitle = QStringLiteral("Реестр перечислений в банк");
    TitlePP->SetQuery(nullptr);
    DetailPP->SetQuery(DetailQR.get());
    Labels& l = *labels_;
    QFont bold = TitlePP->Font;
    bold.setBold(true);

    TitlePP->Height = 110;
    TitlePP->Border = false;
    l.Title = AddFormText(TitlePP, 0, 0, 710, 22, QString(), 2);
    l.Title->Font = bold;
    AddFormText(TitlePP, 0, 30, 100, 18, QStringLiteral("Отправитель:"));
    l.Institution = AddFormText(TitlePP, 100, 30, 610, 18, QString());
    l.Comment = AddFormText(TitlePP, 0, 52, 710, 18, QString());
    l.Budget = AddFormText(TitlePP, 0, 74, 710, 18, QString());

    struct Column {
        int x, w;
        const char16_t* caption;
        int align;
    };
    // The widths add up to 710, the width of the title. The detail cells below repeat these
    // positions and widths by hand, so a change here has to be made there too.
    static const Column columns[] = {{0, 40, u"№", 1},
                                     {40, 80, u"Таб. №", 1},
                                     {120, 280, u"Фамилия, имя, отчество", 0},
                                     {400, 180, u"№ лицевого счета", 0},
                                     {580, 130, u"Сумма", 1}};
    PageHeaderPP->Height = 20;
    PageHeaderPP->Border = false;
    for (const Column& c : columns)
        AddFormText(PageHeaderPP, c.x, 0, c.w, 20, QString::fromUtf16(c.caption), 2, kFormBox);

    DetailPP->Height = 18;
    DetailPP->Border = false;
    // The callbacks copy this lambda, which holds nothing but the form pointer, so it stays usable
    // after the constructor ends. It reads whichever row is current when the cell prints.
    auto field = [this](const char* name) {
        return DetailQR->FieldByName(QString::fromLatin1(name)).AsString().trimmed();
    };
    AddFormText(DetailPP, 0, 0, 40, 18, QString(), 1, kFormBox)->OnBeforePrint = [this](TPrCustomLabel& x) {
        x.Caption = QString::number(CurrentRow);
    };
    AddFormText(DetailPP, 40, 0, 80, 18, QString(), 1, kFormBox)->OnBeforePrint = [field](TPrCustomLabel& x) {
        x.Caption = field("TabNum");
    };
    AddFormText(DetailPP, 120, 0, 280, 18, QString(), 0, kFormBox)->OnBeforePrint = [field](TPrCustomLabel& x) {
        x.Caption = field("Fio");
    };
    AddFormText(DetailPP, 400, 0, 180, 18, QString(), 0, kFormBox)->OnBeforePrint = [field](TPrCustomLabel& x) {
        x.Caption = field("Account");
    };
    AddFormText(DetailPP, 580, 0, 130, 18, QString(), 1, kFormBox)->OnBeforePrint = [this](TPrCustomLabel& x) {
        x.Caption =
            FormatSum2(DetailQR->FieldByName(QStringLiteral("BankSum")).AsCurrency(), u',', QStringLiteral(" "));
    };

    const int blocks = withPersonnelHead_ ? 3 : 2;
    // Each block takes 36 units: 18 for the line, 12 for the small captions and 6 of gap. The
    // lambda refers to the constructor's locals and is called only within it.
    auto signatures = [&l, blocks](TPrintPanel* panel, int y) {
        for (int i = 0; i < blocks; ++i) {
            const int yy = y + i * 36;
            Block b;
            b.Post = AddFormText(panel, 0, yy, 250, 18, QString());
            AddFormText(panel, 260, yy, 120, 18, QString(), 0, LwFrBottom);
            AddFormText(panel, 260, yy + 18, 120, 12, QStringLiteral("подпись"), 2);
            b.Name = AddFormText(panel, 390, yy, 250, 18, QString(), 2, LwFrBottom);
            AddFormText(panel, 390, yy + 18, 250, 12, QStringLiteral("расшифровка подписи"), 2);
            l.Blocks.append(b);
        }
    };
    // The height leaves 30 above the blocks for the total and 24 below for the page count: 162
    // with three blocks, 126 with two.
    FooterPP->Height = 30 + blocks * 36 + 24;
    FooterPP->Border = false;
    AddFormText(FooterPP, 400, 0, 180, 18, QStringLiteral("Итого:"), 1);
    l.Total = AddFormText(FooterPP, 580, 0, 130, 18, QString(), 1, kFormBox);
    signatures(FooterPP, 30);
    l.Pages = AddFormText(FooterPP, 0, 30 + blocks * 36 + 4, 300, 18, QString());

    PageFooterPP->Height = 24 + blocks * 36;
    PageFooterPP->Border = false;
    l.PageNumber = AddFormText(PageFooterPP, 300, 0, 110, 18, QString(), 2);
    signatures(PageFooterPP, 22);
    // Evaluated for each page as it prints; PageBase is subtracted so that numbering can start
    // within a longer preview: page 7 with a PageBase of 4 prints "- 3 -".
    PageFooterPP->BeforePrint = [this](TPrintPanel&) {
        labels_->PageNumber->Caption = QStringLiteral("- ")
                                       + QString::number(GetPrinterPreview()->GetPageNumber() - PageBase)
                                       + QStringLiteral(" -");
    };
}

// Defined here because destroying the pointer to Labels needs the complete type, which only this
// source has.
TprBankExpForm::~TprBankExpForm() = default;

void TprBankExpForm::BeforePrint()
{
    Labels& l = *labels_;
    PgConnection& c = DetailQR->Database()->Connection();
    const QString key = SqlInt(RegistryKey);
    // The columns are read by position below, so their order matters. The subquery gives 0 for a
    // registry without lines, and the outer join keeps the header when no budget matches.
    const PgResult h = c.Exec(QStringLiteral("SELECT h.RegDate, COALESCE(h.RegNum,''), COALESCE(h.Comm,''),"
                                             " COALESCE(B.Name,''),"
                                             " (SELECT COALESCE(SUM(Lst.BankSum),0) FROM ZpBankExportLst Lst"
                                             "  WHERE Lst.HdrCode=h.ID)"
                                             " FROM ZpBankExportHdr h LEFT OUTER JOIN BuhSrcFin B ON B.Id=h.Bud"
                                             " WHERE h.ID=")
                              + key);
    // If the registry is not found, these captions keep their earlier text, while the signers and
    // the detail query are still set.
    if (h.RowCount() > 0) {
        const TDateTime date =
            h.IsNullAt(0, 0) ? TDateTime() : TDateTime::FromQDate(QDate::fromString(h.TextAt(0, 0), Qt::ISODate));
        l.Title->Caption = TitleText(h.TextAt(0, 1), date);
        l.Comment->Caption = h.TextAt(0, 2).trimmed();
        l.Budget->Caption = h.TextAt(0, 3).trimmed();
        l.Total->Caption = FormatSum2(Currency::Parse(h.TextAt(0, 4)), u',', QStringLiteral(" "));
    }
    l.Institution->Caption = Org.Institution.trimmed();
    // The order is that of the blocks on paper. The third entry is used only when the form has
    // three blocks.
    const QList<std::pair<QString, QString>> who{
        {PostOr(Org.HeadPost, QStringLiteral("Руководитель")), Transcript(Org.Head)},
        {PostOr(Org.AccountantPost, QStringLiteral("Главный бухгалтер")), Transcript(Org.Accountant)},
        {PostOr(Org.PersonnelPost, QStringLiteral("Начальник ОРЛС")), Transcript(Org.Personnel)}};
    const int blocks = withPersonnelHead_ ? 3 : 2;
    // The remainder restarts the signers for the page footer: with three blocks a panel, index 4
    // gives 1, the accountant.
    for (int i = 0; i < l.Blocks.size(); ++i) {
        l.Blocks[i].Post->Caption = who[i % blocks].first;
        l.Blocks[i].Name->Caption = who[i % blocks].second;
    }
    // The count is the number of the page on which the footer prints, less PageBase, so it can be
    // known only at that moment.
    FooterPP->BeforePrint = [this](TPrintPanel&) {
        labels_->Pages->Caption =
            QStringLiteral("Всего страниц: ") + QString::number(GetPrinterPreview()->GetPageNumber() - PageBase);
    };
    // The employee is joined by an outer join, so a line without one still prints and the rows
    // agree with the total. Ending the order with Lst.Id keeps equal rows in a fixed sequence.
    DetailQR->SetSqlText(QStringLiteral("SELECT emp.TabNum, emp.Fio, emp.Account, Lst.BankSum"
                                        " FROM ZpBankExportLst Lst"
                                        " LEFT OUTER JOIN ZpBankExportHdr h ON Lst.HdrCode=h.ID"
                                        " LEFT OUTER JOIN ZpEmp emp ON emp.KeyEmp=Lst.EmpCode"
                                        " WHERE Lst.HdrCode=")
                         + key + QStringLiteral(" ORDER BY ")
                         + SafeRegistryOrder(OrderBy.isEmpty() ? QStringLiteral("emp.TabNum") : OrderBy)
                         + QStringLiteral(", Lst.Id"));
}
