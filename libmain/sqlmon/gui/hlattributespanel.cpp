/*
 * Edits the colours and font style of highlighter attributes in place, through pointers the caller
 * must keep alive while the panel shows them. Choosing a row runs ShowSelected, which copies the
 * attribute into fore_, back_ and the check boxes. A user's change takes the opposite way through
 * ApplyStyle, which writes all of these back and emits Changed. Loading the controls must
 * therefore not set off ApplyStyle, and signals are blocked for that.
 */
#include "libmain/sqlmon/gui/hlattributespanel.h"

#include "libmain/comp/colorchooser.h"
#include "libmain/settings/gui/fontsettings.h"
#include "libmain/sqlmon/gui/dialogparts.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QCheckBox* StyleBox(const char* name, const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

THlAttributesPanel::THlAttributesPanel(QWidget* parent) : QGroupBox(QStringLiteral(" Параметры "), parent)
{
    layout_ = new QVBoxLayout(this);
    eParams_ = new QListWidget(this);
    eParams_->setObjectName(QStringLiteral("eParams"));
    layout_->addWidget(eParams_);
    auto* colors = new QGroupBox(QStringLiteral(" Цвет "), this);
    auto* colorsLayout = new QGridLayout(colors);
    sForeColor_ = Shape("sForeColor", colors);
    sBackColor_ = Shape("sBackColor", colors);
    QPushButton* foreColor = NamedButton("BtnForeColor", QStringLiteral("Выбрать"), colors);
    QPushButton* backColor = NamedButton("BtnBackColor", QStringLiteral("Выбрать"), colors);
    colorsLayout->addWidget(new QLabel(QStringLiteral("Тон:"), colors), 0, 0);
    colorsLayout->addWidget(sForeColor_, 0, 1);
    colorsLayout->addWidget(foreColor, 0, 2);
    colorsLayout->addWidget(new QLabel(QStringLiteral("Фон:"), colors), 1, 0);
    colorsLayout->addWidget(sBackColor_, 1, 1);
    colorsLayout->addWidget(backColor, 1, 2);
    layout_->addWidget(colors);
    auto* styles = new QGroupBox(QStringLiteral(" Стиль "), this);
    auto* stylesLayout = new QHBoxLayout(styles);
    cbBold_ = StyleBox("cbBold", QStringLiteral("Ж"), styles);
    cbItalic_ = StyleBox("cbItalic", QStringLiteral("К"), styles);
    cbUnder_ = StyleBox("cbUnder", QStringLiteral("Ч"), styles);
    cbStrike_ = StyleBox("cbStrike", QStringLiteral("П"), styles);
    for (QCheckBox* box : {cbBold_, cbItalic_, cbUnder_, cbStrike_}) {
        stylesLayout->addWidget(box);
        // toggled also fires when code changes a box, not only on a click, which is why
        // ShowSelected blocks the boxes' signals.
        connect(box, &QCheckBox::toggled, this, &THlAttributesPanel::ApplyStyle);
    }
    layout_->addWidget(styles);
    connect(eParams_, &QListWidget::currentRowChanged, this, &THlAttributesPanel::ShowSelected);
    connect(foreColor, &QPushButton::clicked, this, [this] { ChooseAttributeColor(true); });
    connect(backColor, &QPushButton::clicked, this, [this] { ChooseAttributeColor(false); });
}

QLabel* THlAttributesPanel::Shape(const char* name, QWidget* parent)
{
    auto* shape = new QLabel(parent);
    shape->setObjectName(QString::fromLatin1(name));
    shape->setFixedSize(40, 20);
    shape->setFrameShape(QFrame::Box);
    shape->setAutoFillBackground(true);
    return shape;
}

void THlAttributesPanel::SetAttributes(const QList<TSqlHighlighterAttribute*>& attributes)
{
    attributes_ = attributes;
    // Clearing and filling the list moves the current row. Unblocked, that would run ShowSelected
    // in the middle of the refill, so it is called once by hand at the end.
    const QSignalBlocker quiet(eParams_);
    eParams_->clear();
    for (const TSqlHighlighterAttribute* a : attributes_)
        eParams_->addItem(a->Name);
    if (!attributes_.isEmpty())
        eParams_->setCurrentRow(0);
    ShowSelected();
}

TSqlHighlighterAttribute* THlAttributesPanel::Selected() const
{
    // currentRow() is -1 when nothing is chosen, and QList::value() then gives nullptr instead of
    // failing. Callers have to check for it.
    return attributes_.value(eParams_->currentRow());
}

void THlAttributesPanel::Paint(QLabel* shape, const QColor& color)
{
    QPalette p = shape->palette();
    // An invalid colour means "none" and borrows the parent's window colour, so a sample painted
    // that way must have a parent widget.
    p.setColor(QPalette::Window, color.isValid() ? color : shape->parentWidget()->palette().color(QPalette::Window));
    shape->setPalette(p);
    shape->setText(color.isValid() ? QString() : QStringLiteral("нет"));
}

void THlAttributesPanel::ShowSelected()
{
    const TSqlHighlighterAttribute* a = Selected();
    // With no attribute chosen, the samples and boxes keep what they showed before.
    if (!a)
        return;
    fore_ = a->Foreground;
    back_ = a->Background;
    Paint(sForeColor_, fore_);
    Paint(sBackColor_, back_);
    const std::pair<QCheckBox*, int> boxes[] = {
        {cbBold_, fsBold}, {cbItalic_, fsItalic}, {cbUnder_, fsUnderline}, {cbStrike_, fsStrikeOut}};
    for (const auto& [box, bit] : boxes) {
        // Without the blocker the first box to change would run ApplyStyle while the others still
        // show the previous attribute. Going from bold italic to plain, unticking cbBold_ would
        // store fsItalic in the new attribute, and the next pass would read it back as set.
        const QSignalBlocker quiet(box);
        box->setChecked(a->Style & bit);
    }
}

void THlAttributesPanel::ApplyStyle()
{
    TSqlHighlighterAttribute* a = Selected();
    if (!a)
        return;
    // The whole state is written whichever control changed. Style is rebuilt from the four boxes
    // alone: bold and strike ticked give fsBold | fsStrikeOut, and a bit that has no box is not
    // kept.
    a->Foreground = fore_;
    a->Background = back_;
    a->Style = (cbBold_->isChecked() ? fsBold : 0) | (cbItalic_->isChecked() ? fsItalic : 0)
               | (cbUnder_->isChecked() ? fsUnderline : 0) | (cbStrike_->isChecked() ? fsStrikeOut : 0);
    // Emitted after the writes, so a slot that reads the attribute sees the new values.
    emit Changed();
}

void THlAttributesPanel::ChooseAttributeColor(bool foreground)
{
    if (!Selected())
        return;
    QColor chosen;
    // When ChooseColor returns false, nothing is stored and Changed is not emitted.
    if (!ChooseColor(foreground ? fore_ : back_, chosen))
        return;
    (foreground ? fore_ : back_) = chosen;
    Paint(foreground ? sForeColor_ : sBackColor_, chosen);
    // ApplyStyle takes the colours from fore_ and back_, so the chosen one has to be in its field
    // before this call.
    ApplyStyle();
}

// Unlike the row of OkCancelRow, this one has no stretch before the buttons, sets no default
// button and is added to the layout here.
void AddApplyCancelButtons(QDialog* dialog, QBoxLayout* layout)
{
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = NamedButton("BtnOk", QStringLiteral("Применить"), dialog);
    QPushButton* cancel = NamedButton("BtnCancel", QStringLiteral("Отказ"), dialog);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}
