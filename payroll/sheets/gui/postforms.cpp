/*
 * Lays out two postal money transfer blanks, each with a front and a back page, and fills them
 * with the sender's and recipient's data. The constructors size the pages and place captions,
 * blank lines, frames and fields in millimetres through the helpers of TPostFormBase, which also
 * registers each fillable label by name in fields_. The setters work on those names alone: they
 * write a text into one label, spread it over several lines or divide it among numbered boxes.
 * Sender data and recipient data go to different fields, so the sender can be set once and
 * SetRecord called for each recipient before DrawSide paints a page.
 */
#include "payroll/sheets/gui/postforms.h"

#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/gui/prngridstruct.h"
#include "libmain/util/numbers.h"
#include "libmain/util/numwords.h"
#include "libmain/util/periods.h"
#include "payroll/sheets/formtext.h"

#include <QPainter>

#include <cmath>

namespace {

// Millimetres to the layout's screen pixels (96 a inch).
int Px(double mm)
{
    // Rounds to the nearest pixel instead of cutting off: 25.4 mm gives 96, and 4 mm gives 15.12,
    // so 15. Callers convert an absolute position each time rather than adding up rounded widths,
    // which keeps long rows of boxes from drifting.
    return int(std::lround(mm * 96.0 / 25.4));
}

// The conversion to double serves the displayed text only; no sum is calculated from it.
QString Amount(Currency sum)
{
    return FormatDisplayNumber(QStringLiteral("0.00"), sum.ToDouble());
}

// Builds the list of line names for Fit: the first name, if there is one, then the prefix with
// each number from one bound to the other, both included. With "lNameSrc_" as both name and prefix
// and the range 1 to 4 it gives lNameSrc_, lNameSrc_1, lNameSrc_2, lNameSrc_3 and lNameSrc_4. A
// range whose start exceeds its end adds nothing.
QStringList Names(const QString& first, const QString& prefix, int from, int to)
{
    QStringList names;
    if (!first.isEmpty())
        names << first;
    for (int i = from; i <= to; ++i)
        names << prefix + QString::number(i);
    return names;
}

} // namespace

// Captions, blank lines and fields all come through here, so a change of font or margin affects
// both blanks. Position and size are in millimetres from the page's top left corner, the font size
// in points. A label made by calling this directly is not in fields_, so the setters cannot reach
// it; an empty text with a bottom frame is how the blanks draw a line to be filled in by hand.
TprLabel* TPostFormBase::Text(TPrintPanel& page, double x, double y, double w, double h, const QString& text, int align,
                              double pt, bool bold, TLwFrameTypes frame)
{
    TprLabel* label = AddFormText(&page, Px(x), Px(y), Px(w), Px(h), text, align, frame);
    label->Font = QFont(QStringLiteral("Times New Roman"));
    label->Font.setPointSizeF(pt);
    label->Font.setBold(bold);
    label->Transparent = true;
    label->HMargin = 0;
    return label;
}

// Makes an empty label that the setters can find later. The name must be unique within the form,
// over both pages, because fields_ is shared by them and a lookup returns a single label. Word
// wrap is off since each field is one printed line; longer texts are divided among several fields
// by Fit.
TprLabel* TPostFormBase::AddField(TPrintPanel& page, const QString& name, double x, double y, double w, double h,
                                  int align, double pt, TLwFrameTypes frame)
{
    TprLabel* label = Text(page, x, y, w, h, QString(), align, pt, false, frame);
    label->Name = name;
    label->WordWrap = false;
    fields_.insert(name, label);
    return label;
}

// Draws a row of boxes named prefix1, prefix2 and so on, counted from 1 just as FillCells counts
// them. An empty prefix gives every box an empty name, which suits rows that stay blank on paper,
// as no setter asks for that name.
void TPostFormBase::AddCells(TPrintPanel& page, const QString& prefix, int count, double x, double y, double w,
                             double h)
{
    // The left edge is computed from the row's start for each box. In the row of 40 boxes of 4.45
    // mm starting at 10 mm, the last one begins at 183.55 mm, pixel 694; adding up widths rounded
    // to 17 pixels would put it at 701.
    for (int i = 0; i < count; ++i)
        AddField(page, prefix.isEmpty() ? QString() : prefix + QString::number(i + 1), x + i * w, y, w, h, 2, 9,
                 kFormBox);
}

// The line is the top frame of a shape one pixel high. That height and the pen width are given in
// pixels and do not pass through Px, unlike the position and length.
void TPostFormBase::Rule(TPrintPanel& page, double x, double y, double w, int width)
{
    auto* line = page.Add<TPrShape>(Px(x), Px(y), Px(w), 1);
    line->FrameType = LwFrTop;
    line->Pen.setWidth(width);
}

void TPostFormBase::Box(TPrintPanel& page, double x, double y, double w, double h, int width)
{
    auto* box = page.Add<TPrShape>(Px(x), Px(y), Px(w), Px(h));
    box->FrameType = kFormBox;
    box->Pen.setWidth(width);
    // Without a brush only the outline is painted, so the frame can surround fields and captions
    // without filling the area behind them.
    box->Brush = Qt::NoBrush;
}

// Stacks the letters downwards, one label for each, to imitate vertical text. "ПРИЕМ" from 22 mm
// with a step of 8 puts its letters at 22, 30, 38, 46 and 54 mm and ends at 62.
void TPostFormBase::Column(TPrintPanel& page, const QString& letters, double x, double y, double step)
{
    for (int i = 0; i < letters.size(); ++i)
        Text(page, x, y + i * step, 5, step, QString(letters.at(i)), 2, 9, true);
}

// Prints only the centred caption; the dots that suggest a line are part of the text passed in.
void TPostFormBase::CutLine(TPrintPanel& page, double y, double w, const QString& text)
{
    Text(page, 0, y, w, 4, text, 2, 7);
}

// Returns null for a name that was never registered, and the helpers below rely on that to skip
// such names.
TprLabel* TPostFormBase::Field(const QString& name) const
{
    return fields_.value(name);
}

QString TPostFormBase::FieldText(const QString& name) const
{
    const TprLabel* label = Field(name);
    return label ? label->Caption : QString();
}

// An unknown name is ignored silently. A mistyped name therefore shows up as an empty field on
// paper, not as an error, so names here and in the Build methods have to be changed together.
void TPostFormBase::SetText(const QString& name, const QString& text)
{
    if (TprLabel* label = Field(name))
        label->Caption = text;
}

// Writes all the boxes on every call, so the digits of the previous record do not stay behind. The
// loop reads one entry for each box, which requires TextCells to return at least count entries.
// The count has to match the one given to AddCells for the same prefix: a smaller one leaves the
// last boxes untouched, a larger one addresses boxes that do not exist.
void TPostFormBase::FillCells(const QString& prefix, int count, const QString& text)
{
    const QStringList cells = TextCells(text, count);
    for (int i = 0; i < count; ++i)
        SetText(prefix + QString::number(i + 1), cells[i]);
}

// Collects the labels in the order of the names and leaves the division of the text to
// FitLabelTexts. Callers list the names in reading order, top line first, which is not always the
// order of their suffixes. Names without a label are left out, so the lines that do exist are
// still filled.
void TPostFormBase::Fit(const QStringList& names, const QString& text)
{
    QList<TPrCustomLabel*> labels;
    for (const QString& name : names)
        if (TprLabel* label = Field(name))
            labels << label;
    FitLabelTexts(labels, text);
}

// Draws one page with its top left corner at the given point of the painter. The shift is made by
// the painter's translation, so the panel itself is drawn at 0, 0, and save with restore keeps the
// shift from adding up when several sides are drawn with one painter.
void TPostFormBase::DrawSide(QPainter& painter, bool back, int x, int y)
{
    painter.save();
    painter.translate(x, y);
    PrintPanelTo(painter, back ? Page2 : Page1, 0, 0);
    painter.restore();
}

// --- Ф.112 ---

TprPostForm::TprPostForm()
{
    // The pages get no border of their own, as the layout draws the frames it needs. The two Build
    // calls below fill fields_, so once the constructor is done every setter finds its labels.
    for (TPrintPanel* page : {&Page1, &Page2}) {
        page->Border = false;
        page->Width = Px(kPostFormWidth);
        page->Height = Px(kPostFormHeight);
    }
    Page1.Name = QStringLiteral("Page1");
    Page2.Name = QStringLiteral("Page2");
    BuildFront();
    BuildBack();
}

// The page holds three strips divided by cut lines: the transfer down to 94 mm, the counterfoil
// from 100 and the notice from 155. Each strip repeats the sum and a name and address, so the same
// value has several fields that differ in suffix: lSumRub is on the transfer, lSumRub1 on the
// counterfoil and lSumRub2 on the notice. A repeated field that is added here must also be added
// to the setter that fills it.
void TprPostForm::BuildFront()
{
    TPrintPanel& p = Page1;
    const QString cut = QStringLiteral(". . . л и н и я   о т р е з а . . .");
    Text(p, 0, 0, 16, 5, QStringLiteral("Ф.112"), 0, 8, true);
    Text(p, 18, 0, 40, 5, QStringLiteral("ПОЧТА РОССИИ"), 0, 9, true);
    Text(p, 64, 0, 4, 4, QStringLiteral("№"), 0, 8);
    Text(p, 68, 0, 30, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 68, 4, 30, 3, QStringLiteral("(по накл. ф.16)"), 2, 5.5);
    Text(p, 102, 0, 4, 4, QStringLiteral("№"), 0, 8);
    Text(p, 106, 0, 34, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 106, 4, 34, 3, QStringLiteral("(по реестру ф.10)"), 2, 5.5);
    const QStringList head{QStringLiteral("Обведенное жирной чертой заполняется отправителем"),
                           QStringLiteral("Наименование объекта почт.связи оттиск контрольно-гербовой печати"),
                           QStringLiteral("Оттиск календ. штемпеля"), QStringLiteral("№ по ф.5, ККМ"),
                           QStringLiteral("Сумма, вид услуги, подпись оператора")};
    // Five boxes of 26.4 mm starting at 8 mm end at 140 mm, flush with the right side of the thick
    // frame below. Another heading would need a new width.
    for (int i = 0; i < head.size(); ++i)
        Text(p, 8 + i * 26.4, 8, 26.4, 12, head[i], 2, 5.5, false, kFormBox);
    Column(p, QStringLiteral("ПРИЕМ"), 0, 22, 8);
    // The heavy frame spans 8 to 140 mm across and 22 to 94 mm down. According to the heading
    // above, it marks what the sender fills in, so the sender's and recipient's fields of this
    // strip have to stay inside it.
    Box(p, 8, 22, 132, 72, 3);
    Text(p, 10, 23, 46, 5, QStringLiteral("ПОЧТОВЫЙ  ПЕРЕВОД  на  "), 0, 9, true);
    AddField(p, QStringLiteral("lSumRub"), 56, 23, 82, 5);
    AddField(p, QStringLiteral("lSumProp"), 10, 29, 128, 5, 0, 8);
    Text(p, 10, 34, 128, 3, QStringLiteral("(рубли прописью, копейки цифрами)"), 2, 5.5);
    Text(p, 90, 37, 48, 3, QStringLiteral("Исправления не допускаются"), 1, 5.5);
    Text(p, 10, 41, 10, 5, QStringLiteral("Кому"), 0, 8);
    AddField(p, QStringLiteral("lNameRec"), 20, 41, 118, 5);
    // Six boxes of 4 mm take up 10 to 34 mm, which leaves 2 mm before the next caption.
    AddCells(p, QStringLiteral("lIndDst"), 6, 10, 47, 4, 5);
    Text(p, 36, 47, 10, 5, QStringLiteral("адрес"), 0, 8);
    AddField(p, QStringLiteral("lAdrDst"), 46, 47, 92, 5);
    AddField(p, QStringLiteral("lAdrDst1"), 10, 53, 128, 5);
    Text(p, 10, 60, 14, 5, QStringLiteral("От кого"), 0, 8);
    AddField(p, QStringLiteral("lNameSrc"), 24, 60, 114, 5, 0, 8);
    AddField(p, QStringLiteral("lNameSrc1"), 10, 66, 128, 5, 0, 8);
    AddField(p, QStringLiteral("lNameSrc2"), 10, 72, 128, 5, 0, 8);
    AddCells(p, QStringLiteral("lIndSrc"), 6, 10, 78, 4, 5);
    Text(p, 36, 78, 10, 5, QStringLiteral("адрес"), 0, 8);
    AddField(p, QStringLiteral("lAdrSrc"), 46, 78, 92, 5, 0, 8);
    AddField(p, QStringLiteral("lAdrSrc1"), 10, 84, 128, 5, 0, 8);
    // Narrower than the lines above: it stops at 100 mm to leave room for the signature caption at
    // 104.
    AddField(p, QStringLiteral("lAdrSrc2"), 10, 89, 90, 4.5, 0, 8);
    Text(p, 104, 90, 34, 3, QStringLiteral("(шифр и подпись)"), 2, 5.5);

    CutLine(p, 95, kPostFormWidth, cut);
    Text(p, 0, 100, 16, 5, QStringLiteral("ТАЛОН"), 0, 9, true);
    Text(p, 17, 100, 40, 5, QStringLiteral("к  почтовому  переводу"), 0, 8);
    Text(p, 60, 100, 6, 5, QStringLiteral("на"), 0, 8);
    AddField(p, QStringLiteral("lSumRub1"), 66, 100, 74, 5);
    Text(p, 0, 106, 14, 4.5, QStringLiteral("От кого"), 0, 8);
    AddField(p, QStringLiteral("lNameSrc_"), 14, 106, 126, 4.5, 0, 8);
    // Continues the sender's name in steps of 4.5 mm, at 110.5, 115, 119.5 and 124 mm. The last
    // line ends at 128.5, just above the address caption at 129.
    for (int i = 1; i <= 4; ++i)
        AddField(p, QStringLiteral("lNameSrc_") + QString::number(i), 0, 106 + i * 4.5, 140, 4.5, 0, 8);
    Text(p, 0, 129, 30, 4.5, QStringLiteral("Адрес отправителя"), 0, 8);
    // On the counterfoil the address starts in lAdrSrc_0, beside the caption, and goes on in
    // lAdrSrc_ and then in the numbered lines. SetSenderAddress lists the names in this same
    // order.
    AddField(p, QStringLiteral("lAdrSrc_0"), 30, 129, 110, 4.5, 0, 8);
    AddField(p, QStringLiteral("lAdrSrc_"), 0, 133.5, 140, 4.5, 0, 8);
    for (int i = 1; i <= 3; ++i)
        AddField(p, QStringLiteral("lAdrSrc_") + QString::number(i), 0, 133.5 + i * 4.5, 140, 4.5, 0, 8);
    Text(p, 0, 147.5, 140, 3, QStringLiteral("(адрес, почтовый индекс)"), 2, 5.5);

    CutLine(p, 151, kPostFormWidth, cut);
    Text(p, 0, 155, 28, 5, QStringLiteral("ИЗВЕЩЕНИЕ"), 0, 9, true);
    Text(p, 29, 155, 44, 5, QStringLiteral("о  почтовом  переводе  №"), 0, 8);
    Text(p, 74, 155, 30, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 74, 159, 30, 3, QStringLiteral("(по накл. ф.16)"), 2, 5.5);
    Text(p, 106, 155, 34, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 106, 159, 34, 3, QStringLiteral("(по ф.5)"), 2, 5.5);
    Text(p, 0, 162, 6, 5, QStringLiteral("на"), 0, 8);
    AddField(p, QStringLiteral("lSumRub2"), 6, 162, 90, 5);
    Text(p, 0, 167.5, 10, 4.5, QStringLiteral("Кому"), 0, 8);
    AddField(p, QStringLiteral("lNameRec_"), 10, 167.5, 130, 4.5, 0, 8);
    AddField(p, QStringLiteral("lNameRec_1"), 0, 172, 140, 4.5, 0, 8);
    // The underscore belongs to the prefix, so these boxes are lIndDst_1 to lIndDst_6 and do not
    // collide with lIndDst1 to lIndDst6 of the transfer strip.
    AddCells(p, QStringLiteral("lIndDst_"), 6, 0, 177, 4, 4.5);
    Text(p, 26, 177, 10, 4.5, QStringLiteral("адрес"), 0, 8);
    AddField(p, QStringLiteral("lAdrDst_"), 36, 177, 104, 4.5, 0, 8);
    AddField(p, QStringLiteral("lAdrDst_1"), 0, 181.5, 140, 4.5, 0, 8);
    AddField(p, QStringLiteral("lAdrDst_2"), 0, 186, 140, 4.5, 0, 8);
    // Only half the width, since the appearance time with its two blanks takes the rest of the
    // line from 72 mm.
    AddField(p, QStringLiteral("lAdrDst_3"), 0, 190.5, 70, 4.5, 0, 8);
    Text(p, 72, 190.5, 38, 4.5, QStringLiteral("Для получения явиться"), 0, 7);
    Text(p, 110, 190.5, 5, 4.5, QStringLiteral("от"), 0, 7);
    Text(p, 115, 190.5, 10, 4.5, QString(), 0, 7, false, LwFrBottom);
    Text(p, 126, 190.5, 5, 4.5, QStringLiteral("до"), 0, 7);
    Text(p, 131, 190.5, 9, 4.5, QString(), 0, 7, false, LwFrBottom);
}

// The back has three strips as well, but only the middle one, the written message, contains
// fields: the recipient's name, the month and four sums. The receipt above it and the signature
// strip below consist of captions and blank lines completed by hand, so no setter changes them.
void TprPostForm::BuildBack()
{
    TPrintPanel& p = Page2;
    const QString cut = QStringLiteral(". . . л и н и я   о т р е з а . . .");
    Text(p, 0, 0, 14, 5, QStringLiteral("Ф.112"), 0, 8, true);
    Text(p, 16, 0, 34, 5, QStringLiteral("Вторичное извещение"), 0, 7);
    Text(p, 50, 0, 14, 5, QStringLiteral("выписано"), 0, 7);
    Text(p, 64, 0, 18, 4, QString(), 0, 7, false, LwFrBottom);
    Text(p, 86, 0, 28, 5, QStringLiteral("Плата за доставку"), 0, 7);
    Text(p, 114, 0, 8, 4, QString(), 0, 7, false, LwFrBottom);
    Text(p, 122, 0, 7, 5, QStringLiteral("руб."), 0, 7);
    Text(p, 129, 0, 5, 4, QString(), 0, 7, false, LwFrBottom);
    Text(p, 134, 0, 6, 5, QStringLiteral("коп."), 0, 7);
    Text(p, 0, 6, 28, 5, QStringLiteral("Подлежит оплате"), 0, 7);
    Text(p, 28, 6, 40, 4, QString(), 0, 7, false, LwFrBottom);
    Text(p, 28, 10, 40, 3, QStringLiteral("(подпись)"), 2, 5.5);
    Column(p, QStringLiteral("ОПЛАТА"), 0, 14, 8);
    // The frame covers 14 to 80 mm, and the receipt's captions and blanks are placed within it.
    Box(p, 8, 14, 132, 66, 3);
    Text(p, 10, 15, 128, 5, QStringLiteral("РАСПИСКА АДРЕСАТА"), 2, 9, true);
    Text(p, 10, 21, 12, 5, QStringLiteral("Сумма"), 0, 8);
    Text(p, 22, 21, 116, 5, QString(), 0, 8, false, LwFrBottom);
    Text(p, 22, 26, 116, 3, QStringLiteral("(рубли прописью, копейки цифрами)"), 2, 5.5);
    Text(p, 10, 30, 14, 5, QStringLiteral("Получил"), 0, 8);
    Text(p, 24, 30, 34, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 58, 30, 5, 5, QStringLiteral("20"), 0, 8);
    Text(p, 63, 30, 6, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 69, 30, 4, 5, QStringLiteral("г."), 0, 8);
    Text(p, 24, 34, 40, 3, QStringLiteral("(дата)"), 2, 5.5);
    Text(p, 90, 30, 48, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 90, 34, 48, 3, QStringLiteral("(подпись)"), 2, 5.5);
    Text(p, 10, 38, 20, 5, QStringLiteral("Предъявлен"), 0, 8);
    Text(p, 30, 38, 28, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 60, 38, 10, 5, QStringLiteral("Серия"), 0, 8);
    Text(p, 70, 38, 14, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 86, 38, 4, 5, QStringLiteral("№"), 0, 8);
    Text(p, 90, 38, 18, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 108, 38, 16, 5, QStringLiteral("выданный"), 0, 8);
    Text(p, 124, 38, 14, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 10, 44, 8, 5, QStringLiteral("кем"), 0, 8);
    Text(p, 18, 44, 120, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 18, 48, 30, 3, QStringLiteral("(наименование"), 0, 5.5);
    Text(p, 48, 48, 60, 3, QStringLiteral("учреждения выдавшего документ)"), 0, 5.5);
    Text(p, 10, 52, 128, 3, QStringLiteral("Заполняется адресатом"), 0, 5.5, true);
    const QStringList note{QStringLiteral("При получении перевода, адресованного до востребования, на абонементный"),
                           QStringLiteral("ящик или по месту работы (учебы) адресата,"),
                           QStringLiteral("при несовпадении места регистрации с казанным"),
                           QStringLiteral("адресом, укажите место и дату регистрации")};
    for (int i = 0; i < note.size(); ++i)
        Text(p, 10, 55 + i * 3, 128, 3, note[i], 0, 5.5);
    Text(p, 10, 68, 14, 5, QStringLiteral("Оплатил"), 0, 8);
    Text(p, 24, 68, 40, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 24, 72, 40, 3, QStringLiteral("(перечислено)"), 2, 5.5);
    Text(p, 66, 68, 36, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 66, 72, 36, 3, QStringLiteral("(должность, подпись)"), 2, 5.5);
    Text(p, 104, 68, 34, 3, QStringLiteral("(оттиск календарного"), 2, 5.5);
    Text(p, 104, 71, 34, 3, QStringLiteral("штемпеля места получ."), 2, 5.5);
    Text(p, 104, 74, 34, 3, QStringLiteral("или дня перечисления)"), 2, 5.5);
    Text(p, 0, 82, 90, 4, QStringLiteral("Отметки о досылке, возврашении и причинах неоплаты"), 0, 7);
    Rule(p, 0, 90, 140);

    CutLine(p, 92, kPostFormWidth, cut);
    Text(p, 0, 97, 140, 4, QStringLiteral("Для получения денег заполните извещение и предъя-"), 0, 7);
    Text(p, 0, 101, 140, 4, QStringLiteral("вите паспорт или документ, удостоверяющий личность"), 0, 7);
    Text(p, 0, 106, 140, 5, QStringLiteral("Для письменного сообщения"), 2, 8, true);
    // The third copy of the recipient's name, marked by two underscores: lNameRec is on the
    // transfer, lNameRec_ on the notice and lNameRec__ here. SetRecord fills all three.
    AddField(p, QStringLiteral("lNameRec__"), 0, 112, 140, 5, 0, 8);
    AddField(p, QStringLiteral("lNameRec__1"), 0, 117, 140, 5, 0, 8);
    Text(p, 0, 123, 30, 5, QStringLiteral("Месяц:"), 0, 8);
    // The final 0 asks for no frame, so the month is printed without a line under it; the sums
    // below do the same.
    AddField(p, QStringLiteral("lMonth"), 30, 123, 40, 5, 0, 9, 0);
    const QStringList lines{QStringLiteral("Начислено:"), QStringLiteral("Подоход. налог"), QStringLiteral("Удержано"),
                            QStringLiteral("Почтовый сбор:")};
    const QStringList fields{QStringLiteral("lSumAll"), QStringLiteral("lSumTax"), QStringLiteral("lSumTrns"),
                             QStringLiteral("lSumPost")};
    // The two lists run in parallel: the caption and the field at the same index share a row, so
    // entries have to be added or moved in both. The rows stand at 128, 133, 138 and 143 mm and
    // end at 148, leaving 1 mm before the accountant's line; a fifth row would run into it.
    for (int i = 0; i < lines.size(); ++i) {
        Text(p, 0, 128 + i * 5, 30, 5, lines[i], 0, 8);
        AddField(p, fields[i], 30, 128 + i * 5, 30, 5, 1, 9, 0);
    }
    Text(p, 0, 149, 20, 5, QStringLiteral("Бухгалтер:"), 0, 8);
    Text(p, 20, 149, 50, 4, QString(), 0, 8, false, LwFrBottom);

    CutLine(p, 156, kPostFormWidth, cut);
    Text(p, 0, 162, 16, 5, QStringLiteral("Адресат"), 0, 8);
    Text(p, 16, 162, 50, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 16, 166, 50, 3, QStringLiteral("(подпись)"), 2, 5.5);
    Text(p, 0, 172, 16, 5, QStringLiteral("Оплатил"), 0, 8);
    Text(p, 16, 172, 50, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 16, 176, 50, 3, QStringLiteral("(дата, подпись)"), 2, 5.5);
    Text(p, 96, 166, 44, 3, QStringLiteral("(оттиск календ. шт."), 2, 5.5);
    Text(p, 96, 169, 44, 3, QStringLiteral("ОПС места получения)"), 2, 5.5);
}

// The whole name is printed twice, fitted separately each time because the places differ: three
// lines on the transfer, five on the counterfoil.
void TprPostForm::SetSenderName(const QString& text)
{
    Fit({QStringLiteral("lNameSrc"), QStringLiteral("lNameSrc1"), QStringLiteral("lNameSrc2")}, text);
    Fit(Names(QStringLiteral("lNameSrc_"), QStringLiteral("lNameSrc_"), 1, 4), text);
}

// The transfer has boxes for the postal index, so there the index and the rest of the address are
// written apart.
void TprPostForm::SetSenderAddress(const QString& text)
{
    const TSplitAddress a = SplitPostAddress(text);
    Fit({QStringLiteral("lAdrSrc"), QStringLiteral("lAdrSrc1"), QStringLiteral("lAdrSrc2")}, a.Rest);
    FillCells(QStringLiteral("lIndSrc"), 6, a.Index);
    // The counterfoil has no index boxes, so the index is put back in front of the address with a
    // space. An index of 123456 makes the text start with "123456 ", followed by the rest.
    Fit({QStringLiteral("lAdrSrc_0"), QStringLiteral("lAdrSrc_"), QStringLiteral("lAdrSrc_1"),
         QStringLiteral("lAdrSrc_2"), QStringLiteral("lAdrSrc_3")},
        a.Index + u' ' + a.Rest);
}

void TprPostForm::SetMonth(int month)
{
    // A month outside 1 to 12 clears the field, and MonthName is never called with it: 3 prints
    // the name of the third month, 0 and 13 print nothing.
    SetText(QStringLiteral("lMonth"), month >= 1 && month <= 12 ? MonthName(month) : QString());
}

// Rewrites every field that depends on the recipient, on both pages, and leaves the sender's
// fields and the month alone. One form can therefore serve a whole list of rows, as long as any
// new recipient field is set here too; otherwise it would keep the text of the row before.
void TprPostForm::SetRecord(const TPerLstRow& row)
{
    const QString figures = SumRubKop(row.SumTrns);
    // The transferred sum in figures appears once on each strip of the front page.
    for (const char* name : {"lSumRub", "lSumRub1", "lSumRub2"})
        SetText(QString::fromLatin1(name), figures);
    SetText(QStringLiteral("lSumProp"), SumInWords(row.SumTrns));
    SetText(QStringLiteral("lNameRec"), row.NameRec);
    // The address is split once and used for both strips: the index goes into two sets of boxes,
    // the rest into two lines on the transfer and four on the notice, each set fitted by itself.
    const TSplitAddress a = SplitPostAddress(row.Address);
    FillCells(QStringLiteral("lIndDst"), 6, a.Index);
    Fit({QStringLiteral("lAdrDst"), QStringLiteral("lAdrDst1")}, a.Rest);
    Fit({QStringLiteral("lNameRec_"), QStringLiteral("lNameRec_1")}, row.NameRec);
    FillCells(QStringLiteral("lIndDst_"), 6, a.Index);
    Fit({QStringLiteral("lAdrDst_"), QStringLiteral("lAdrDst_1"), QStringLiteral("lAdrDst_2"),
         QStringLiteral("lAdrDst_3")},
        a.Rest);
    // The message strip shows plain amounts from the row. Nothing is added or subtracted here, so
    // the row must arrive with its sums already worked out.
    SetText(QStringLiteral("lSumAll"), Amount(row.SumNach));
    SetText(QStringLiteral("lSumTax"), Amount(row.SumNal));
    SetText(QStringLiteral("lSumTrns"), Amount(row.SumTrns));
    SetText(QStringLiteral("lSumPost"), Amount(row.SumPost));
    Fit({QStringLiteral("lNameRec__"), QStringLiteral("lNameRec__1")}, row.NameRec);
}

// --- ф.112юф ---

TPrPostFormNew::TPrPostFormNew()
{
    // The size is fixed at 190 by 280 mm, which becomes 718 by 1058 pixels. The layout below
    // counts on it: the thick frames end at exactly 190 mm, and the cut captions are 190 mm wide.
    for (TPrintPanel* page : {&Page1, &Page2}) {
        page->Border = false;
        page->Width = Px(190);
        page->Height = Px(280);
    }
    Page1.Name = QStringLiteral("Page1");
    Page2.Name = QStringLiteral("Page2");
    BuildFront();
    BuildBack();
}

// The row for the identity document is the same on both pages, so it is laid out once and placed
// by its top edge. It takes up 7 mm, counting the small captions: from 91 it ends at 98, before
// the front's next row at 100, and from 58 it ends at 65, before the back's next row at 67. All of
// it is left for handwriting, so nothing is registered in fields_.
void TPrPostFormNew::IdentityDocument(TPrintPanel& p, double y)
{
    Text(p, 10, y, 20, 5, QStringLiteral("Предъявлен"), 0, 8);
    Text(p, 30, y, 40, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 30, y + 4, 40, 3, QStringLiteral("(наименование документа)"), 2, 5.5);
    Text(p, 72, y, 10, 5, QStringLiteral("Серия"), 0, 8);
    Text(p, 82, y, 16, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 100, y, 4, 5, QStringLiteral("№"), 0, 8);
    Text(p, 104, y, 20, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 126, y, 10, 5, QStringLiteral("выдан"), 0, 8);
    Text(p, 136, y, 36, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 136, y + 4, 36, 3, QStringLiteral("(наименование учреждения)"), 2, 5.5);
    Text(p, 173, y, 15, 5, QStringLiteral("20___г."), 0, 8);
}

// Unlike the other blank, this front page is a single large strip, and the counterfoil is on the
// back. Besides names and addresses it has the sender's bank details in numbered boxes. The data
// of the sender's representative, the registration number and the message are printed as empty
// lines or boxes that no setter fills.
void TPrPostFormNew::BuildFront()
{
    TPrintPanel& p = Page1;
    Text(p, 0, 0, 20, 5, QStringLiteral("ф.112юф"), 0, 8, true);
    Text(p, 28, 0, 50, 5, QStringLiteral("ПОЧТА РОССИИ"), 0, 10, true);
    Text(p, 96, 0, 4, 4, QStringLiteral("№"), 0, 8);
    Text(p, 100, 0, 40, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 100, 4, 40, 3, QStringLiteral("(по накл. ф.16)"), 2, 5.5);
    Text(p, 144, 0, 4, 4, QStringLiteral("№"), 0, 8);
    Text(p, 148, 0, 42, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 148, 4, 42, 3, QStringLiteral("(по реестру ф.10)"), 2, 5.5);
    Column(p, QStringLiteral("ПРИЕМ"), 0, 24, 10);
    Text(p, 10, 9, 58, 6, QStringLiteral("ПОЧТОВЫЙ ПЕРЕВОД на"), 0, 10, true);
    AddField(p, QStringLiteral("lSumRub"), 68, 9, 120, 6, 0, 10);
    Text(p, 10, 16, 120, 3, QStringLiteral("Обведенное жирной линией заполняется отправителем"), 0, 5.5);
    // The frame spans 8 to 190 mm across and 20 to 180 mm down; the sum in figures stands above
    // it, while the sum in words is its first line.
    Box(p, 8, 20, 182, 160, 3);
    AddField(p, QStringLiteral("lSumProp"), 10, 22, 178, 5, 0, 8);
    Text(p, 10, 27, 178, 3, QStringLiteral("(рубли прописью, копейки цифрами)"), 2, 5.5);
    Text(p, 10, 31, 12, 5, QStringLiteral("Кому"), 0, 8);
    AddField(p, QStringLiteral("lNameRec"), 22, 31, 166, 5);
    Text(p, 22, 36, 166, 3, QStringLiteral("(фамилия, имя, отчество полностью)"), 2, 5.5);
    Text(p, 10, 40, 12, 5, QStringLiteral("Куда"), 0, 8);
    AddField(p, QStringLiteral("lAdrDst"), 22, 40, 166, 5, 0, 8);
    // Ends at 148 mm to make room for the index caption at 150 and the six boxes from 164 to 188
    // mm. The sender's address further down is arranged likewise, but there it is the first line
    // that is shortened.
    AddField(p, QStringLiteral("lAdrDst1"), 10, 46, 138, 5, 0, 8);
    Text(p, 150, 46, 13, 5, QStringLiteral("Индекс"), 0, 7);
    AddCells(p, QStringLiteral("lIndDst"), 6, 164, 46, 4, 5);
    Text(p, 10, 51, 138, 3, QStringLiteral("(адрес получателя)"), 2, 5.5);
    Text(p, 140, 52, 48, 3, QStringLiteral("Исправления не допускаются"), 1, 5.5);
    Text(p, 10, 56, 14, 5, QStringLiteral("От кого"), 0, 8);
    AddField(p, QStringLiteral("lNameSrc"), 24, 56, 164, 5, 0, 8);
    AddField(p, QStringLiteral("lNameSrc1"), 10, 61, 178, 5, 0, 8);
    Text(p, 10, 66, 178, 3, QStringLiteral("(полное или краткое наименование юридического лица)"), 2, 5.5);
    Text(p, 10, 70, 90, 4, QStringLiteral("Данные представителя отправителя"), 0, 7, true);
    Text(p, 10, 75, 10, 5, QStringLiteral("ФИО"), 0, 8);
    Text(p, 20, 75, 168, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 20, 79, 168, 3, QStringLiteral("(фамилия, имя, отчество)"), 2, 5.5);
    Text(p, 10, 83, 12, 5, QStringLiteral("Адрес:"), 0, 8);
    Text(p, 22, 83, 166, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 22, 87, 166, 3, QStringLiteral("(адрес места жительства (регистрации) или места пребывания)"), 2, 5.5);
    IdentityDocument(p, 91);
    Text(p, 10, 100, 10, 5, QStringLiteral("ИНН"), 0, 8);
    // The box counts of these rows, 10 for linn, 20 for lks and lrs and 9 for lbik, are repeated
    // as plain numbers in the setters at the end, so both places must change together.
    AddCells(p, QStringLiteral("linn"), 10, 20, 100, 4.5, 5);
    Text(p, 68, 100, 16, 5, QStringLiteral("Кор/счет"), 0, 8);
    AddCells(p, QStringLiteral("lks"), 20, 86, 100, 4.5, 5);
    Text(p, 10, 107, 34, 5, QStringLiteral("Наименование банка"), 0, 8);
    AddField(p, QStringLiteral("lBankSrc"), 44, 107, 144, 5, 0, 8);
    Text(p, 10, 114, 16, 5, QStringLiteral("Рас/счет"), 0, 8);
    // Twenty boxes of 4.5 mm from 26 mm end at 116, 2 mm before the next caption.
    AddCells(p, QStringLiteral("lrs"), 20, 26, 114, 4.5, 5);
    Text(p, 118, 114, 10, 5, QStringLiteral("БИК"), 0, 8);
    AddCells(p, QStringLiteral("lbik"), 9, 128, 114, 4.5, 5);
    Text(p, 10, 121, 12, 5, QStringLiteral("ОГРН"), 0, 8);
    AddCells(p, QString(), 15, 26, 121, 4.5, 5);
    Text(p, 10, 128, 34, 5, QStringLiteral("Юридический адрес"), 0, 8);
    AddField(p, QStringLiteral("lAdrSrc"), 44, 128, 104, 5, 0, 8);
    Text(p, 150, 128, 13, 5, QStringLiteral("Индекс"), 0, 7);
    AddCells(p, QStringLiteral("lIndSrc"), 6, 164, 128, 4, 5);
    AddField(p, QStringLiteral("lAdrSrc1"), 10, 134, 178, 5, 0, 8);
    Text(p, 10, 139, 178, 3, QStringLiteral("(по месту государственной регистрации)"), 2, 5.5);
    Text(p, 10, 144, 18, 5, QStringLiteral("Сообщение"), 0, 8);
    AddCells(p, QString(), 33, 30, 144, 4.5, 5);
    // The width is 4.45 mm here, not 4.5: forty boxes then end at 188 mm, level with the other
    // lines, whereas 4.5 would bring them to 190, onto the thick frame.
    AddCells(p, QString(), 40, 10, 151, 4.45, 5);
    Text(p, 10, 156, 178, 3, QStringLiteral("(назначение платежа)"), 2, 5.5);
    Text(p, 10, 172, 40, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 10, 176, 40, 3, QStringLiteral("(шифр и подпись)"), 2, 5.5);
    Text(p, 130, 172, 56, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 130, 176, 56, 3, QStringLiteral("(подпись оператора)"), 2, 5.5);
    Text(p, 0, 186, 190, 4, QStringLiteral("линия отреза"), 2, 7);
}

// The receipt in the thick frame, from 21 to 145 mm, is completed by hand. The counterfoil below
// the cut line repeats the sum and the sender, and its labels are the only fields on this page.
void TPrPostFormNew::BuildBack()
{
    TPrintPanel& p = Page2;
    Text(p, 0, 0, 70, 5, QStringLiteral("Вторичное извещение выписано _________"), 0, 8);
    Text(p, 50, 5, 20, 3, QStringLiteral("(дата)"), 2, 5.5);
    Text(p, 100, 0, 32, 5, QStringLiteral("Плата за доставку"), 0, 8);
    Text(p, 132, 0, 50, 5, QStringLiteral("________руб.____коп."), 0, 8);
    Text(p, 0, 9, 28, 5, QStringLiteral("Подлежит оплате"), 0, 8);
    Text(p, 28, 9, 40, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 28, 13, 40, 3, QStringLiteral("(подпись)"), 2, 5.5);
    Text(p, 10, 17, 120, 3, QStringLiteral("Обведённое жирной чертой заполняется адресатом"), 0, 5.5);
    Column(p, QStringLiteral("ОПЛАТА"), 0, 24, 10);
    Box(p, 8, 21, 182, 124, 3);
    Text(p, 10, 22, 178, 5, QStringLiteral("РАСПИСКА АДРЕСАТА"), 2, 9, true);
    Text(p, 10, 28, 12, 5, QStringLiteral("Сумма"), 0, 8);
    Text(p, 22, 28, 166, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 22, 32, 166, 3, QStringLiteral("(рубли прописью, копейки цифрами)"), 2, 5.5);
    Text(p, 10, 36, 36, 5, QStringLiteral("ИНН при его наличии"), 0, 8);
    Text(p, 46, 36, 60, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 10, 42, 10, 5, QStringLiteral("ФИО"), 0, 8);
    Text(p, 20, 42, 168, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 20, 46, 168, 3, QStringLiteral("(фамилия, имя, отчество)"), 2, 5.5);
    Text(p, 10, 50, 40, 5, QStringLiteral("Получил «       »"), 0, 8);
    Text(p, 50, 50, 30, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 82, 50, 18, 5, QStringLiteral("20____г."), 0, 8);
    Text(p, 30, 54, 50, 3, QStringLiteral("(дата)"), 2, 5.5);
    Text(p, 130, 50, 58, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 130, 54, 58, 3, QStringLiteral("(подпись адресата)"), 2, 5.5);
    IdentityDocument(p, 58);
    Text(p, 10, 67, 178, 4, QStringLiteral("Для нерезидентов России"), 0, 7, true);
    Text(p, 10, 71, 178, 5, QStringLiteral("Дата срока пребывания с ______._____20____г., по ______.______20____г."), 0,
         8);
    Text(p, 10, 77, 24, 5, QStringLiteral("Гражданство:"), 0, 8);
    Text(p, 34, 77, 154, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 10, 83, 178, 3,
         QStringLiteral("Укажите адрес места жительства (регистрации) или места пребывания адресата"), 0, 5.5);
    Rule(p, 10, 91, 178);
    Text(p, 10, 94, 178, 4, QStringLiteral("Заполняется при выплате перевода в адресс юридического лица"), 0, 7, true);
    Text(p, 10, 99, 22, 5, QStringLiteral("Получатель:"), 0, 8);
    Text(p, 32, 99, 156, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 10, 105, 10, 5, QStringLiteral("ИНН"), 0, 8);
    Text(p, 20, 105, 60, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 84, 105, 12, 5, QStringLiteral("ОГРН"), 0, 8);
    Text(p, 96, 105, 92, 4, QString(), 0, 8, false, LwFrBottom);
    // Here the line comes first and its explanation sits 1 mm below it, so the two have to be
    // moved together; the same holds for the next pair.
    Rule(p, 10, 115, 178);
    Text(p, 10, 116, 178, 3, QStringLiteral("(адрес местонахождения по месту государственной регистрации)"), 2, 5.5);
    Rule(p, 10, 124, 178);
    Text(p, 10, 125, 178, 3,
         QStringLiteral("(фактический адрес, указать при несовпадении с местом государственной регистрации)"), 2, 5.5);
    Text(p, 10, 130, 14, 5, QStringLiteral("Оплатил"), 0, 8);
    Text(p, 24, 130, 40, 4, QString(), 0, 8, false, LwFrBottom);
    Text(p, 24, 134, 40, 3, QStringLiteral("(перечислено)"), 2, 5.5);
    Text(p, 10, 138, 100, 4, QStringLiteral("Отметки о досылке, возвращении и причинах неоплаты"), 0, 7);
    Text(p, 110, 138, 78, 6, QStringLiteral("(оттиск КПШ ОПС места получ.            или дня перечисления)"), 2, 5.5);
    Text(p, 0, 148, 190, 4, QStringLiteral("линия отреза"), 2, 7);
    Text(p, 10, 154, 20, 5, QStringLiteral("ТАЛОН"), 0, 9, true);
    Text(p, 30, 154, 50, 5, QStringLiteral("к почтовому переводу"), 0, 8);
    Text(p, 10, 161, 60, 5, QStringLiteral("На ____________________"), 0, 8);
    // This blank has no lSumRub1: the sum in figures occurs only on the front, as lSumRub, and
    // here.
    AddField(p, QStringLiteral("lSumRub2"), 72, 161, 80, 5, 0, 9, 0);
    Text(p, 10, 168, 14, 5, QStringLiteral("От кого"), 0, 8);
    AddField(p, QStringLiteral("lNameSrc_"), 24, 168, 164, 5, 0, 8);
    AddField(p, QStringLiteral("lNameSrc_1"), 10, 173, 178, 5, 0, 8);
    AddField(p, QStringLiteral("lNameSrc_2"), 10, 178, 178, 5, 0, 8);
    Text(p, 10, 184, 34, 5, QStringLiteral("Адрес отправителя"), 0, 8);
    AddField(p, QStringLiteral("lAdrSrc_0"), 44, 184, 144, 5, 0, 8);
    AddField(p, QStringLiteral("lAdrSrc_"), 10, 189, 178, 5, 0, 8);
    // These lines stand at 194, 199 and 204 mm and end at 209, before the message row at 211.
    for (int i = 1; i <= 3; ++i)
        AddField(p, QStringLiteral("lAdrSrc_") + QString::number(i), 10, 189 + i * 5, 178, 5, 0, 8);
    Text(p, 10, 211, 20, 5, QStringLiteral("Сообщение"), 0, 8);
    Text(p, 30, 211, 158, 4, QString(), 0, 8, false, LwFrBottom);
}

// Two lines on the front and three on the counterfoil, fewer than on the other blank because the
// lines here are longer.
void TPrPostFormNew::SetSenderName(const QString& text)
{
    Fit({QStringLiteral("lNameSrc"), QStringLiteral("lNameSrc1")}, text);
    Fit({QStringLiteral("lNameSrc_"), QStringLiteral("lNameSrc_1"), QStringLiteral("lNameSrc_2")}, text);
}

void TPrPostFormNew::SetSenderAddress(const QString& text)
{
    const TSplitAddress a = SplitPostAddress(text);
    Fit({QStringLiteral("lAdrSrc"), QStringLiteral("lAdrSrc1")}, a.Rest);
    FillCells(QStringLiteral("lIndSrc"), 6, a.Index);
    // The joined index and address go to the back page here, since the counterfoil is there. The
    // front and back are thus filled by the same call, and both pages must be drawn after it.
    Fit({QStringLiteral("lAdrSrc_0"), QStringLiteral("lAdrSrc_"), QStringLiteral("lAdrSrc_1"),
         QStringLiteral("lAdrSrc_2"), QStringLiteral("lAdrSrc_3")},
        a.Index + u' ' + a.Rest);
}

// The bank's name has a single line, so it is written whole, without Fit.
void TPrPostFormNew::SetSenderBank(const QString& text)
{
    SetText(QStringLiteral("lBankSrc"), text);
}

// This and the next three setters put one character string into a row of boxes; the number is the
// count of boxes drawn for that prefix in BuildFront.
void TPrPostFormNew::SetSenderAccount(const QString& text)
{
    FillCells(QStringLiteral("lrs"), 20, text);
}

void TPrPostFormNew::SetSenderInn(const QString& text)
{
    FillCells(QStringLiteral("linn"), 10, text);
}

void TPrPostFormNew::SetSenderCorrAccount(const QString& text)
{
    FillCells(QStringLiteral("lks"), 20, text);
}

void TPrPostFormNew::SetSenderBik(const QString& text)
{
    FillCells(QStringLiteral("lbik"), 9, text);
}

// This blank has no notice and no message strip, so the name and address are written once, and the
// row's accrued, tax and postage sums are not used. The sender's fields stay as they are, which
// allows the form to be filled again for the next row.
void TPrPostFormNew::SetRecord(const TPerLstRow& row)
{
    SetText(QStringLiteral("lSumRub"), SumRubKop(row.SumTrns));
    SetText(QStringLiteral("lSumRub2"), SumRubKop(row.SumTrns));
    SetText(QStringLiteral("lSumProp"), SumInWords(row.SumTrns));
    SetText(QStringLiteral("lNameRec"), row.NameRec);
    const TSplitAddress a = SplitPostAddress(row.Address);
    Fit({QStringLiteral("lAdrDst"), QStringLiteral("lAdrDst1")}, a.Rest);
    FillCells(QStringLiteral("lIndDst"), 6, a.Index);
}
