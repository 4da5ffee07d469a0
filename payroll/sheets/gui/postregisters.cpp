/*
 * Prints a register of postal transfers in one of two layouts after a dialog has asked for its
 * parameters. TFormReestr2 starts from the remembered parameters and writes them back on saving;
 * PrintPostRegister copies them into the report, fills the work table and runs the report.
 * TPrPostRegister builds its bands in the constructor, BeforePrint puts captions and totals into
 * labels found by name, and label handlers fill the row being printed. The work table must be
 * filled before the run, and the detail query closed before the table is dropped.
 */
#include "payroll/sheets/gui/postregisters.h"

#include "libmain/books/firmref.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/print/gui/prngridstruct.h"
#include "libmain/util/numwords.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/sheets/formtext.h"
#include "payroll/sheets/gui/dialogkeys.h"
#include "payroll/sheets/gui/postprint.h"
#include "payroll/sheets/gui/sheetwidgets.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

#include <algorithm>

namespace {

// The names are Cyrillic literals, hence the conversion from UTF-8. Trimming makes a setting of
// blanks alone count as empty for the callers.
QString Org(const char* name)
{
    return ZpMainSettings().Value(QString::fromUtf8(name)).trimmed();
}

// Goes through the same RegisterSenderText as ChooseSender, so the own firm and a chosen one are
// worded alike.
QString OwnSenderText()
{
    return RegisterSenderText(Org("ИНН"), Org("КПП"), Org("Название организации"));
}

// The page of the registers: landscape A4 in the layout's screen pixels.
constexpr int kWidth = 1070;

} // namespace

TFormReestr2::TFormReestr2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormReestr2"));
    setWindowTitle(QStringLiteral("Введите параметры печати"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    eListNum_ = new QLineEdit(this);
    eListNum_->setObjectName(QStringLiteral("EListNum"));
    form->addRow(QStringLiteral("Список №"), eListNum_);
    auto* src = new QHBoxLayout;
    eSrc_ = new QLineEdit(this);
    eSrc_->setObjectName(QStringLiteral("ESrc"));
    eSrc_->setMinimumWidth(360);
    btnSrc_ = new QToolButton(this);
    btnSrc_->setObjectName(QStringLiteral("BtnSrc"));
    btnSrc_->setText(QStringLiteral("..."));
    src->addWidget(eSrc_, 1);
    src->addWidget(btnSrc_);
    form->addRow(QStringLiteral("Отправитель"), src);
    eFrom_ = new QLineEdit(this);
    eFrom_->setObjectName(QStringLiteral("EFrom"));
    form->addRow(QStringLiteral("Отправленных через"), eFrom_);
    ePlpNum_ = new QLineEdit(this);
    ePlpNum_->setObjectName(QStringLiteral("EPlpNum"));
    form->addRow(QStringLiteral("Заявка на кассовый расход №"), ePlpNum_);
    ePlpDate_ = new TDateEdit(this);
    ePlpDate_->setObjectName(QStringLiteral("EPlpDate"));
    form->addRow(QStringLiteral("от"), ePlpDate_);
    layout->addLayout(form);
    QHBoxLayout* buttons = nullptr;
    std::tie(buttons, btnSave_) = MakeDialogButtons(*this, QStringLiteral("Сохранить"), "BtnSave");
    // Neither button answers Enter.
    btnSave_->setAutoDefault(false);
    // MakeDialogButtons hands back only the save button, so the other one is looked up by its
    // object name. The result is used untested: the name here must match the one given there.
    findChild<QPushButton*>(QStringLiteral("BtnCancel"))->setAutoDefault(false);
    layout->addLayout(buttons);
    connect(btnSave_, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    connect(btnSrc_, &QToolButton::clicked, this, [this] { ChooseSender(); });

    // An empty sender text means there is no sender to reuse, so code and text are both taken from
    // the current firm. Replacing just one would position the next choice on a different firm from
    // the one shown.
    const TRegisterParams& kept = RememberedRegisterParams();
    senderCode_ = kept.SenderCode;
    QString sender = kept.SenderText;
    if (sender.isEmpty()) {
        senderCode_ = CurFirmCode();
        sender = OwnSenderText();
    }
    // The post office has a fallback of its own, apart from the sender's: a field saved empty
    // comes back with the organisation's setting when the window is next opened.
    const QString from = kept.FromText.isEmpty() ? Org("Почтовое отделение") : kept.FromText;
    eListNum_->setText(QString::number(kept.ListNum));
    eSrc_->setText(sender);
    eFrom_->setText(from);
    ePlpNum_->setText(kept.PlpNum);
    ePlpDate_->SetDate(kept.PlpDate);
}

// Works on a copy of the code, so cancelling changes nothing. A choice overwrites the sender text,
// including anything typed by hand. The text is what the register prints; the code positions the
// next choice.
void TFormReestr2::ChooseSender()
{
    int code = senderCode_;
    if (!ChoosePostSender(code))
        return;
    senderCode_ = code;
    const TPostSender firm = LoadPostSender(CurDatabase()->Connection(), code);
    eSrc_->setText(RegisterSenderText(firm.Inn, firm.Kpp, firm.Name));
}

// Checks the number and the date before touching the remembered parameters, so a refused value
// changes none of them. The first check that fails shows its message, moves the focus to its field
// and keeps the window open.
bool TFormReestr2::Save()
{
    bool ok = false;
    const QString typed = eListNum_->text().trimmed();
    // toInt refuses an empty field, stray characters and values beyond int: "12a" and "3000000000"
    // are rejected, while " 7 " passes as 7 after the trim.
    const int number = typed.toInt(&ok);
    if (!ok) {
        ShowError(u'"' + typed + QStringLiteral("\" не является целым числом"));
        eListNum_->setFocus();
        return false;
    }
    // The date as it stands typed, whether or not the editor was left.
    TDateTime date;
    const QString shown = ePlpDate_->displayText();
    // The mask may show separators with nothing typed, so a digit is what tells a begun date from
    // an empty one. Without digits date keeps its default value and is accepted; with any,
    // ReadMaskedDate must succeed.
    const bool anyDigit = std::any_of(shown.begin(), shown.end(), [](QChar c) { return c.isDigit(); });
    if (anyDigit && !ReadMaskedDate(shown, date)) {
        ShowError(QStringLiteral("Недопустимая дата!"));
        ePlpDate_->setFocus();
        return false;
    }
    // kept is a reference, so these assignments are what the next dialog and PrintPostRegister
    // see. The texts are trimmed, so blanks alone count as empty when the constructor looks for
    // defaults.
    TRegisterParams& kept = RememberedRegisterParams();
    kept.ListNum = number;
    kept.SenderCode = senderCode_;
    kept.SenderText = eSrc_->text().trimmed();
    kept.FromText = eFrom_->text().trimmed();
    kept.PlpNum = ePlpNum_->text().trimmed();
    kept.PlpDate = date;
    return true;
}

// Save is handed over as a callback so that a key can save under the same checks as the button;
// keys not handled there go on to QDialog.
void TFormReestr2::keyPressEvent(QKeyEvent* event)
{
    if (!HandleDialogKeys(*this, *event, [this] { return Save(); }))
        QDialog::keyPressEvent(event);
}

// --- the registers ---

TPrPostRegister::TPrPostRegister(bool layout2014) : layout2014_(layout2014)
{
    ReportTitle = layout2014 ? QStringLiteral("Реестр 2014") : QStringLiteral("Реестр");
    Orientation = 1;
    // The title has no query, while the detail band is tied to DetailQR. Only the link is made
    // here: the query gets its text in BeforePrint, when the work table is there to be read.
    TitlePP->SetQuery(nullptr);
    DetailPP->SetQuery(DetailQR.get());
    BuildTitle();
    if (layout2014)
        Build2014();
    else
        BuildRegister();
}

TPrPostRegister::~TPrPostRegister() = default;

// Puts a label on the panel and, when it has a name, records it for Label and BeforePrint. Names
// must be unique within a layout: a second insert replaces the first, whose caption could then no
// longer be set by name. Fixed texts and plain boxes pass an empty name.
TprLabel* TPrPostRegister::Add(TPrintPanel* panel, const QString& name, int x, int y, int w, int h,
                               const QString& caption, int align, TLwFrameTypes frame)
{
    TprLabel* label = AddFormText(panel, x, y, w, h, caption, align, frame);
    if (!name.isEmpty()) {
        label->Name = name;
        labels_.insert(name, label);
    }
    return label;
}

// An unknown name gives nullptr, so callers have to test the result. Case matters: the footer has
// both "LCnt1" and "lCnt".
TprLabel* TPrPostRegister::Label(const QString& name) const
{
    return labels_.value(name);
}

QString TPrPostRegister::LabelText(const QString& name) const
{
    const TprLabel* label = Label(name);
    return label ? label->Caption : QString();
}

// The two heading lines are common to both layouts. The 2014 title ends with the sender at 50; the
// other goes on to the post office and the request line, which ends at 88 + 18 = 106, inside the
// height of 110.
void TPrPostRegister::BuildTitle()
{
    TitlePP->Border = false;
    TitlePP->Height = layout2014_ ? 90 : 110;
    // Starts from the band's own font, so the headings keep its family and differ in weight and
    // size.
    QFont bold = TitlePP->Font;
    bold.setBold(true);
    bold.setPointSize(12);
    Add(TitlePP, QStringLiteral("lTit"), 0, 0, kWidth, 22, QStringLiteral("Список №"), 2)->Font = bold;
    Add(TitlePP, QString(), 0, 22, kWidth, 20, QStringLiteral("почтовых переводов (алименты)"), 2)->Font = bold;
    if (layout2014_) {
        Add(TitlePP, QString(), 0, 50, 100, 18, QStringLiteral("Отправитель:"));
        Add(TitlePP, QStringLiteral("lSrcName"), 100, 50, kWidth - 100, 18, QString(), 0, LwFrBottom);
        return;
    }
    Add(TitlePP, QStringLiteral("lSrcName"), 0, 46, kWidth, 18, QString(), 2, LwFrBottom);
    Add(TitlePP, QString(), 0, 66, 150, 18, QStringLiteral("отправленных через"));
    Add(TitlePP, QStringLiteral("lDstName"), 150, 66, kWidth - 150, 18, QString(), 0, LwFrBottom);
    Add(TitlePP, QStringLiteral("LPlp"), 0, 88, kWidth, 18, QString());
}

// Both registers head their columns alike and number each row in the first.
void TPrPostRegister::AddColumnsAndRowNumber(const QList<TFormColumn>& columns)
{
    PageHeaderPP->Border = false;
    PageHeaderPP->Height = 36;
    // Header cells follow the columns, but the detail cells and totals repeat the same positions
    // as plain numbers. A column moved in the list has to be moved there too.
    for (const TFormColumn& c : columns)
        Add(PageHeaderPP, QString(), c.X, 0, c.W, 36, c.Caption, 2, kFormBox);

    DetailPP->Border = false;
    DetailPP->Height = 36;
    // The cell is fixed at 0 to 40, so both column lists must begin with a column of that width. A
    // handler sets the caption because CurrentRow changes from row to row.
    Add(DetailPP, QStringLiteral("lNum"), 0, 0, 40, 36, QString(), 2, kFormBox)->OnBeforePrint =
        [this](TPrCustomLabel& l) { l.Caption = QString::number(CurrentRow); };
}

void TPrPostRegister::BuildRegister()
{
    // Each column starts where the one before it ends, and the last closes at 980 + 90 = 1070, the
    // whole of kWidth. Widening one shifts those after it.
    const QList<TFormColumn> columns{{0, 40, QStringLiteral("№")},
                                     {40, 260, QStringLiteral("Кому")},
                                     {300, 380, QStringLiteral("Куда")},
                                     {680, 100, QStringLiteral("Сумма\nперевода")},
                                     {780, 100, QStringLiteral("Сумма\nсбора")},
                                     {880, 100, QStringLiteral("Общая\nСумма")},
                                     {980, 90, QStringLiteral("Номер\nквитанции")}};
    AddColumnsAndRowNumber(columns);
    // The handler reads DetailQR at printing time and so gets the current row; while the bands are
    // being built the query has no text yet.
    Add(DetailPP, QStringLiteral("lNameRec"), 40, 0, 260, 36, QString(), 0, kFormBox)->OnBeforePrint =
        [this](TPrCustomLabel& l) {
            l.Caption = DetailQR->FieldByName(QStringLiteral("NameRec")).AsString().trimmed();
        };
    // This empty label only draws the frame of the address cell. The two text lines lie inside it,
    // 2 in from either side, and at 18 each they fill the height of 36.
    Add(DetailPP, QString(), 300, 0, 380, 36, QString(), 0, kFormBox);
    // Made before lAddressRec, whose handler captures this pointer. It has no handler of its own,
    // as FitLabelTexts shares one address out over both lines.
    TprLabel* second = Add(DetailPP, QStringLiteral("lAddressRec1"), 302, 18, 376, 18, QString());
    Add(DetailPP, QStringLiteral("lAddressRec"), 302, 0, 376, 18, QString())->OnBeforePrint =
        [this, second](TPrCustomLabel& l) {
            FitLabelTexts({&l, second}, DetailQR->FieldByName(QStringLiteral("Address")).AsString().trimmed());
        };
    // The handler takes a copy of value, because the reference parameter is gone after this call
    // while the handler runs during printing.
    const auto money = [this](const char* name, int x, const std::function<Currency()>& value) {
        Add(DetailPP, QString::fromLatin1(name), x, 0, 100, 36, QString(), 1, kFormBox)->OnBeforePrint =
            [value](TPrCustomLabel& l) { l.Caption = RegisterAmount(value()); };
    };
    money("lSumTrns", 680, [this] { return DetailQR->FieldByName(QStringLiteral("SumTrns")).AsCurrency(); });
    money("lSumPost", 780, [this] { return DetailQR->FieldByName(QStringLiteral("SumPost")).AsCurrency(); });
    // Added up from the row's two amounts, 1000 and 50 giving 1050. BeforePrint forms the grand
    // total from the same two sums, so this column agrees with its footer.
    money("lSumAll", 880, [this] {
        return DetailQR->FieldByName(QStringLiteral("SumTrns")).AsCurrency()
               + DetailQR->FieldByName(QStringLiteral("SumPost")).AsCurrency();
    });
    // No handler fills this cell; it prints as an empty box under the receipt number heading.
    Add(DetailPP, QString(), 980, 0, 90, 36, QString(), 0, kFormBox);

    PageFooterPP->Height = 0;
    PageFooterPP->Border = false;
    FooterPP->Border = false;
    // The height must hold both signature blocks: the second starts at 180 and its small captions
    // end at 180 + 18 + 12 = 210.
    FooterPP->Height = 250;
    Add(FooterPP, QString(), 40, 0, 120, 18, QStringLiteral("Итого переводов"));
    Add(FooterPP, QStringLiteral("LCnt1"), 160, 0, 40, 18, QString(), 2);
    Add(FooterPP, QStringLiteral("LCnt1Prop"), 200, 0, 480, 18, QString());
    // The boxed totals stand at 680, 780 and 880, right under the money columns. The labels
    // further down whose names end in 1 show the same sums again, next to the sums in words.
    Add(FooterPP, QStringLiteral("lTotSumTrns"), 680, 0, 100, 18, QString(), 1, kFormBox);
    Add(FooterPP, QStringLiteral("lTotSumPost"), 780, 0, 100, 18, QString(), 1, kFormBox);
    Add(FooterPP, QStringLiteral("lTotSumAll"), 880, 0, 100, 18, QString(), 1, kFormBox);
    Add(FooterPP, QString(), 0, 30, 210, 18, QStringLiteral("Итого по списку :  переводов"));
    Add(FooterPP, QStringLiteral("lCnt"), 210, 30, 40, 18, QString(), 2, LwFrBottom);
    Add(FooterPP, QStringLiteral("LCntProp"), 250, 30, 300, 18, QString(), 0, LwFrBottom);
    Add(FooterPP, QString(), 560, 30, 70, 18, QStringLiteral("на сумму"));
    Add(FooterPP, QStringLiteral("lTotSumTrns1"), 630, 30, 120, 18, QString(), 1, LwFrBottom);
    Add(FooterPP, QStringLiteral("lSumTrnsProp"), 0, 50, 900, 18, QString(), 0, LwFrBottom);
    Add(FooterPP, QString(), 0, 74, 210, 18, QStringLiteral("Сумма почтового сбора :"));
    Add(FooterPP, QStringLiteral("lTotSumPost1"), 210, 74, 120, 18, QString(), 1, LwFrBottom);
    Add(FooterPP, QStringLiteral("lSumPostProp"), 340, 74, 700, 18, QString(), 0, LwFrBottom);
    Add(FooterPP, QString(), 0, 98, 210, 18, QStringLiteral("Общая сумма :"));
    Add(FooterPP, QStringLiteral("lTotSumAll1"), 210, 98, 120, 18, QString(), 1, LwFrBottom);
    Add(FooterPP, QStringLiteral("lTotSumAllProp"), 340, 98, 700, 18, QString(), 0, LwFrBottom);
    Add(FooterPP, QString(), 0, 140, 50, 18, QStringLiteral("М.П."));
    AddSignatures(140);
}

// Address and recipient share one column here, and the footer has neither counts nor sums in
// words. The label names common to both layouts let the same BeforePrint fill it.
void TPrPostRegister::Build2014()
{
    // These columns also join without gaps and close at 940 + 130 = 1070.
    const QList<TFormColumn> columns{{0, 40, QStringLiteral("№")},
                                     {40, 560, QStringLiteral("Адрес получателя , Ф.И.О")},
                                     {600, 110, QStringLiteral("Сумма перевода")},
                                     {710, 130, QStringLiteral("Плата за перевод (в т.ч. НДС)")},
                                     {840, 100, QStringLiteral("НДС")},
                                     {940, 130, QStringLiteral("№ перевода (исходящий по ККМ)")}};
    AddColumnsAndRowNumber(columns);
    Add(DetailPP, QString(), 40, 0, 560, 36, QString(), 0, kFormBox);
    TprLabel* second = Add(DetailPP, QStringLiteral("lAddressRec1"), 42, 18, 556, 18, QString());
    Add(DetailPP, QStringLiteral("lAddressRec"), 42, 0, 556, 18, QString())->OnBeforePrint =
        [this, second](TPrCustomLabel& l) {
            // The address comes first and the name follows after a space; the joined text is then
            // shared out over the two lines.
            FitLabelTexts({&l, second}, DetailQR->FieldByName(QStringLiteral("Address")).AsString().trimmed() + u' '
                                            + DetailQR->FieldByName(QStringLiteral("NameRec")).AsString().trimmed());
        };
    Add(DetailPP, QStringLiteral("lSumTrns"), 600, 0, 110, 36, QString(), 1, kFormBox)->OnBeforePrint =
        [this](TPrCustomLabel& l) {
            l.Caption = RegisterAmount(DetailQR->FieldByName(QStringLiteral("SumTrns")).AsCurrency());
        };
    Add(DetailPP, QStringLiteral("lSumPost"), 710, 0, 130, 36, QString(), 1, kFormBox)->OnBeforePrint =
        [this](TPrCustomLabel& l) {
            l.Caption = RegisterAmount(DetailQR->FieldByName(QStringLiteral("SumPost")).AsCurrency());
        };
    // The tax and transfer number cells have no handler and print as empty boxes.
    Add(DetailPP, QString(), 840, 0, 100, 36, QString(), 0, kFormBox);
    Add(DetailPP, QString(), 940, 0, 130, 36, QString(), 0, kFormBox);

    PageFooterPP->Height = 0;
    PageFooterPP->Border = false;
    FooterPP->Border = false;
    FooterPP->Height = 200;
    Add(FooterPP, QString(), 40, 0, 560, 18, QStringLiteral("Итого :"), 1);
    Add(FooterPP, QStringLiteral("lTotSumTrns"), 600, 0, 110, 18, QString(), 1, kFormBox);
    Add(FooterPP, QStringLiteral("lTotSumPost"), 710, 0, 130, 18, QString(), 1, kFormBox);
    // The signatures take up 40 to 110, which keeps them clear of the receiving line at 130; that
    // one ends at 148 + 12 = 160, within the height of 200.
    AddSignatures(40);
    Add(FooterPP, QString(), 0, 40, 50, 18, QStringLiteral("М.П."));
    Add(FooterPP, QString(), 0, 130, 80, 18, QStringLiteral("Принял"));
    Add(FooterPP, QString(), 80, 130, 160, 18, QString(), 0, LwFrBottom);
    Add(FooterPP, QString(), 80, 148, 160, 12, QStringLiteral("подпись"), 2);
    Add(FooterPP, QString(), 250, 130, 200, 18, QString(), 0, LwFrBottom);
    Add(FooterPP, QString(), 250, 148, 200, 12, QStringLiteral("расшифровка подписи"), 2);
    Add(FooterPP, QString(), 500, 130, 50, 18, QStringLiteral("К.Ш."));
}

// Draws two blocks of the same shape 40 apart: with y = 140 the head of the organisation stands at
// 140 and the chief accountant at 180. The posts written here are starting texts, which
// BeforePrint replaces through lChef and lBuh.
void TPrPostRegister::AddSignatures(int y)
{
    for (int i = 0; i < 2; ++i) {
        const int top = y + i * 40;
        Add(FooterPP, i == 0 ? QStringLiteral("lChef") : QStringLiteral("lBuh"), 60, top, 240, 18,
            i == 0 ? QStringLiteral("Руководитель") : QStringLiteral("Главный бухгалтер"));
        Add(FooterPP, QString(), 300, top, 140, 18, QString(), 0, LwFrBottom);
        Add(FooterPP, QString(), 300, top + 18, 140, 12, QStringLiteral("подпись"), 2);
        Add(FooterPP, i == 0 ? QStringLiteral("LblChefName") : QStringLiteral("LblBuhName"), 450, top, 240, 18,
            QString(), 2, LwFrBottom);
        Add(FooterPP, QString(), 450, top + 18, 240, 12, QStringLiteral("расшифровка подписи"), 2);
    }
}

// Needs Params set and the work table filled. It puts in what does not change from row to row,
// then gives the detail query its text.
void TPrPostRegister::BeforePrint()
{
    // Names the layout lacks are passed over, so one list of captions serves both: the 2014 layout
    // has no lDstName, LPlp or LCnt1, for instance.
    const auto set = [this](const char* name, const QString& text) {
        if (TprLabel* label = Label(QString::fromLatin1(name)))
            label->Caption = text;
    };
    set("lTit", RegisterTitle(Params.ListNum));
    set("lSrcName", Params.SenderText);
    set("lDstName", Params.FromText);
    set("LPlp", RegisterRequestLine(Params.PlpNum, Params.PlpDate));
    set("lChef", RegisterSignPost(Org("Должность руководителя"), QStringLiteral("Руководитель")));
    set("LblChefName", RegisterSignName(Org("Руководитель")));
    set("lBuh", RegisterSignPost(Org("Должность (главного бухгалтера)"), QStringLiteral("Главный бухгалтер")));
    set("LblBuhName", RegisterSignName(Org("Главный бухгалтер")));

    // The totals come from one query over the whole table, not from a running sum, so they are
    // known before the first row prints. The work table belongs to a database session, so this
    // must be the connection that filled it.
    PgConnection& c = DetailQR->Database()->Connection();
    // SUM over no rows is NULL in SQL; COALESCE makes it 0, so an empty table still gives a number
    // to parse.
    const PgResult r = c.Exec(
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(SumTrns),0), COALESCE(SUM(SumPost),0) FROM ") + kPerLstTable);
    const int count = r.TextAt(0, 0).toInt();
    const Currency trns = Currency::Parse(r.TextAt(0, 1));
    const Currency post = Currency::Parse(r.TextAt(0, 2));
    const Currency all = trns + post;
    set("LCnt1", QString::number(count));
    set("LCnt1Prop", RegisterCountInWords(count));
    set("lCnt", QString::number(count));
    set("LCntProp", RegisterCountInWords(count));
    set("lTotSumTrns", RegisterAmount(trns));
    set("lTotSumPost", RegisterAmount(post));
    set("lTotSumAll", RegisterAmount(all));
    set("lTotSumTrns1", RegisterAmount(trns));
    set("lTotSumPost1", RegisterAmount(post));
    set("lTotSumAll1", RegisterAmount(all));
    set("lSumTrnsProp", SumInWords(trns));
    set("lSumPostProp", SumInWords(post));
    set("lTotSumAllProp", SumInWords(all));
    // SQL promises no row order by itself. Ordering by Id fixes it, and with it which transfer
    // gets which number in the first column.
    DetailQR->SetSqlText(QStringLiteral("SELECT * FROM ") + kPerLstTable + QStringLiteral(" ORDER BY Id"));
}

void TPrPostRegister::AfterPrint()
{
    DetailQR->Close();
}

// A cancelled dialog returns false before the work table is touched; otherwise the answer is that
// of RunFormReport.
bool PrintPostRegister(bool layout2014, const QList<TPerLstSource>& rows, bool preview)
{
    {
        // The inner block destroys the dialog before the report starts. What was typed lives on in
        // the remembered parameters.
        TFormReestr2 dialog;
        if (RunModal(dialog) != QDialog::Accepted)
            return false;
    }
    PgConnection& connection = CurDatabase()->Connection();
    std::unique_ptr<TPrPostRegister> form;
    // Declared after form, so it runs while the report still exists and can close the query before
    // its table is dropped. This also covers a run that ends in an exception. form is still null
    // when filling the table throws, hence the test.
    const auto drop = qScopeGuard([&] {
        if (form)
            form->DetailQR->Close();
        try {
            DropPerLst(connection);
        } catch (const std::exception&) {
            // The session's table goes with the session at the latest.
        }
    });
    // Comes after the guard, so a failure part way through the filling still drops the table.
    FillPerLst(connection, rows);
    if (layout2014)
        form = std::make_unique<TprReestr2Form>();
    else
        form = std::make_unique<TprReestr2_1Form>();
    // The parameters must be in place before the run, because BeforePrint takes the title, sender
    // and request line from them.
    form->Params = RememberedRegisterParams();
    return RunFormReport(*form, preview);
}
