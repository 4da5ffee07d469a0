/*
 * Turns the items of a sort order into rows with two check marks, switched on and reversed, and
 * writes the user's choice back into the same order object. LoadRows stores each item's index in
 * its row and AcceptMarks finds the item again by that number, so the order must not be rearranged
 * between the two calls. The order is held by plain pointer and must stay alive while the window
 * uses it. After loading, a visible window widens to fit the longest caption.
 */
#include "libmain/forms/gridorderby.h"

#include "libmain/comp/gridtemplate.h"
#include "libmain/db/sortorder.h"
#include "libmain/memtable/mtable.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>

namespace {

const QString kOrderTicked = QStringLiteral("*");
const QString kClear = QStringLiteral(" ");

bool IsTickedText(const QVariant& value)
{
    return value.toString().compare(kOrderTicked, Qt::CaseInsensitive) == 0;
}

} // namespace

TGridOrderBy::TGridOrderBy(QWidget* parent) : TGridMTMark(parent)
{
    setObjectName(QStringLiteral("GridOrderBy"));
    setWindowTitle(QStringLiteral("Сортировка"));
    MenuBar()->hide();
    GridTemplate()->Version = 1;
    TMTable* table = MTable();
    // The base's field list is replaced here, with desc_ added between the mark and the caption.
    // RebindFields must follow, because the base finds Sid, Mark and Caption by name and has to
    // point at the new fields.
    table->ClearFields();
    table->AddField(QStringLiteral("Sid"), TFieldType::ftInteger)->SetVisible(false);
    TMTableField* mark = table->AddField(QStringLiteral("Mark"), TFieldType::ftString, 1);
    mark->SetDisplayLabel(QStringLiteral("Вкл"));
    mark->SetDisplayWidth(3);
    desc_ = table->AddField(QStringLiteral("Desc"), TFieldType::ftString, 1);
    desc_->SetDisplayLabel(QStringLiteral("Обратная"));
    desc_->SetDisplayWidth(3);
    TMTableField* caption = table->AddField(QStringLiteral("Caption"), TFieldType::ftString, 255);
    caption->SetDisplayLabel(QStringLiteral("Колонка"));
    caption->SetDisplayWidth(20);
    RebindFields();
    // Captions are read whole, however long.
    SetMaxColumnWidth(0);
    Button(QStringLiteral("BtnMark"))->setText(QStringLiteral("Вкл/Выкл"));
}

void TGridOrderBy::SetOrder(TSetOrder* order)
{
    order_ = order;
    ClearRows();
}

void TGridOrderBy::LoadRows()
{
    TMTable* table = MTable();
    for (int i = 0; order_ && i < order_->Count(); ++i) {
        const TOrderItem* item = order_->GetItem(i);
        table->Append();
        MTableSid()->SetValue(i);
        MTableMark()->SetValue(item->Used ? kOrderTicked : kClear);
        desc_->SetValue(item->Desc ? kOrderTicked : kClear);
        MTableCaption()->SetValue(item->Caption);
        table->Post();
    }
    SetAutoWidth(true);
    SetAutoWidth(false);
    // The window gets its size when it is shown: widened only after that.
    if (isVisible())
        WidenToColumns();
    else
        QTimer::singleShot(0, this, [this] { WidenToColumns(); });
}

void TGridOrderBy::WidenToColumns()
{
    auto* view = findChild<QTableView*>();
    if (!view || !order_ || !isVisible())
        return;
    // The caption column is the last one and stretches over what is left:
    // it needs its longest caption, the others what they have.
    const QHeaderView* header = view->horizontalHeader();
    int others = 0;
    int last = -1;
    // A width is added only when a later visible column turns up, which leaves the last one out:
    // widths 40, 60 and 200 give others = 100.
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        if (last >= 0)
            others += header->sectionSize(last);
        last = i;
    }
    const QFontMetrics metrics = view->fontMetrics();
    int caption = header->fontMetrics().horizontalAdvance(QStringLiteral("Колонка"));
    for (int i = 0; i < order_->Count(); ++i)
        caption = std::max(caption, metrics.horizontalAdvance(order_->GetItem(i)->Caption));
    // The cell's text margins and grid line.
    caption += 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 2;
    const int scrollBar = view->verticalScrollBar()->isVisible() ? view->verticalScrollBar()->width() : 0;
    const int needed = view->verticalHeader()->width() + others + caption + 2 * view->frameWidth() + scrollBar;
    // Header, frame and scroll bar cancel out, so missing is others + caption less the viewport
    // width: 100 + 300 - 320 = 80.
    const int missing =
        needed - view->viewport()->width() - view->verticalHeader()->width() - 2 * view->frameWidth() - scrollBar;
    if (missing <= 0)
        return;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Growth stops at nine tenths of the screen, but a window already wider than that is not
    // shrunk. On a screen 1000 wide with 80 missing, a width of 850 becomes 900 and a width of 950
    // stays 950.
    const int most = screen ? screen->availableGeometry().width() * 9 / 10 : width() + missing;
    resize(std::min(width() + missing, std::max(width(), most)), height());
}

bool TGridOrderBy::IsMarkField(int field) const
{
    return (desc_ && field == desc_->Index()) || TGridMTMark::IsMarkField(field);
}

void TGridOrderBy::ToggleMark(int field)
{
    if (desc_ && field == desc_->Index() && HasRows()) {
        TMTable* table = MTable();
        table->Edit();
        // A failed change must not leave the table in the edit state, so the edit is cancelled
        // before the error goes on.
        try {
            desc_->SetValue(IsTickedText(desc_->Value()) ? kClear : kOrderTicked);
            table->Post();
        } catch (...) {
            table->Cancel();
            throw;
        }
    }
    TGridMTMark::ToggleMark(field);
}

void TGridOrderBy::AcceptMarks()
{
    if (!order_)
        return;
    TMTable* table = MTable();
    struct Row {
        TOrderItem* item;
        bool ticked;
    };
    QList<Row> ticked;
    QList<Row> others;
    const int sidColumn = MTableSid()->Index();
    for (int row = 0; row < table->RowCount(); ++row) {
        const int sid = table->RowValue(row, sidColumn).toInt();
        // A Sid outside the order's index range has no item to write to, so its row is skipped.
        if (sid < 0 || sid >= order_->Count())
            continue;
        TOrderItem* item = order_->GetItem(sid);
        item->Desc = IsTickedText(table->RowValue(row, desc_->Index()));
        const bool on = IsTickedText(table->RowValue(row, MTableMark()->Index()));
        (on ? ticked : others).append({item, on});
    }
    // The items are taken before any moves: moving changes the indexes.
    const QList<Row> sequence = ticked + others;
    // Going up from 0 keeps the items already placed in front. With A, B, C in the order and the
    // rows C ticked, A unticked, B ticked, the sequence is C, B, A, and A is the one with Used
    // off.
    for (int i = 0; i < sequence.size(); ++i) {
        sequence[i].item->SetIndex(i);
        sequence[i].item->Used = sequence[i].ticked;
    }
}
