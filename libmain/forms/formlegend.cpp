/*
 * Shows a modal legend as a column of coloured labels on a panel. FillLegend builds the labels and
 * fits the panel to them, and the window's height follows from the panel's. On every resize the
 * labels take the new width, while the height snaps back to the fitted one.
 */
#include "libmain/forms/formlegend.h"

#include "libmain/comp/modalrunner.h"

#include <QLabel>
#include <QResizeEvent>

TFormLegend::TFormLegend(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormLegend"));
    setWindowTitle(QStringLiteral("Легенда"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(426, 100);
    panel1_ = new QWidget(this);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    panel1_->setGeometry(0, 0, width(), 72);
}

// highest is an inclusive index: 2 allows up to three records. The first empty text ends the list,
// even if later records have text. Calling it again replaces the former labels.
void TFormLegend::FillLegend(const QList<TLegendRecord>& records, int highest)
{
    qDeleteAll(labels_);
    labels_.clear();
    int top = 4;
    for (int i = 0; i < records.size() && i <= highest && !records[i].Text.isEmpty(); ++i) {
        const TLegendRecord& record = records[i];
        auto* label = new QLabel(panel1_);
        label->setObjectName(QStringLiteral("Label%1").arg(i));
        const bool twoLines = record.Text.contains(QStringLiteral("\r\n"));
        QString text = record.Text;
        label->setText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        label->setAlignment(Qt::AlignCenter);
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, ToQColor(record.Color));
        palette.setColor(QPalette::WindowText, ToQColor(record.FontColor));
        label->setPalette(palette);
        QFont font = label->font();
        // A record's style only adds to the label's own font; it cannot switch off bold or italic
        // already there.
        font.setBold(font.bold() || (record.Style & fsBold));
        font.setItalic(font.italic() || (record.Style & fsItalic));
        font.setUnderline(font.underline() || (record.Style & fsUnderline));
        font.setStrikeOut(font.strikeOut() || (record.Style & fsStrikeOut));
        label->setFont(font);
        // A text with a line break gets the taller label, however many breaks it has. After a
        // single-line label at 4 the next starts at 28, and after a two-line one there at 78.
        const int height = twoLines ? 46 : 20;
        label->setGeometry(8, top, panel1_->width() - 12, height);
        // Children added to a parent already on screen stay hidden until shown.
        label->show();
        labels_ << label;
        top += height + 4;
    }
    // QRect's bottom is top + height - 1, hence the + 1. One single-line label ends at 23, so the
    // panel is 36 high and the window 64. With no labels the panel keeps its height.
    if (!labels_.isEmpty())
        panel1_->resize(panel1_->width(), labels_.last()->geometry().bottom() + 1 + 12);
    resize(width(), FittedHeight());
}

int TFormLegend::FittedHeight() const
{
    return panel1_->height() + 28;
}

void TFormLegend::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Labels follow the width (anchored left, top and right); the height is
    // always the panel's.
    panel1_->resize(width(), panel1_->height());
    for (QLabel* label : labels_)
        label->resize(panel1_->width() - 12, label->height());
    // This resize may call the handler again, but by then the height fits and the recursion ends.
    if (height() != FittedHeight())
        resize(width(), FittedHeight());
}

void ShowLegendWindow(const QList<TLegendRecord>& records, int highest)
{
    TFormLegend window;
    window.FillLegend(records, highest);
    RunModal(window);
}
