/*
 * Builds the highlight dialog and moves each item's values through it. The constructor makes one
 * frame per item and fills it with SetItem; a frame then edits its own copies of colour, style
 * bits and kind, and redraws its preview from them. Only acceptance copies the frames back into
 * the style and saves it, so cancelling leaves the style as it was. Frame i belongs to item i
 * throughout, so the number of items must not change while the dialog is open.
 */
#include "payroll/refs/gui/gridstyleform.h"

#include "libmain/comp/colorchooser.h"
#include "libmain/comp/modalrunner.h"
#include "payroll/refs/gui/gridstyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int kMaxFramesWithoutScroll = 5;
// The height limit when there are more than five kinds. Six frames of 60 pixels need 360 and get
// it, plus the scroll area's borders; ten need 600 and are held to 450, with the rest reached by
// scrolling.
constexpr int kDesignedScrollHeight = 5 * 90;

struct StyleBox {
    const char* name;
    const char16_t* text;
    int bit;
};

// The frame's check boxes are created in this order and later matched to these rows by index. The
// bits must stay those that TStyleItem::Style and ApplyFontStyleBits use.
constexpr StyleBox kStyleBoxes[] = {
    {"cbBold", u"Ж", 1}, {"cbItalic", u"К", 2}, {"cbUnderline", u"Ч", 4}, {"cbStrikeOut", u"П", 8}};

QGroupBox* Group(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    // A layout constructed on a widget installs itself there, which is why callers can reach it
    // through layout() without keeping a pointer.
    new QHBoxLayout(box);
    return box;
}

} // namespace

TGridStyleFrame::TGridStyleFrame(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(this);
    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("lblCaption"));
    preview_->setAlignment(Qt::AlignCenter);
    // A label does not paint its own background by default; without this the white set below would
    // not show.
    preview_->setAutoFillBackground(true);
    preview_->setMinimumWidth(160);
    QPalette white = preview_->palette();
    white.setColor(QPalette::Window, Qt::white);
    preview_->setPalette(white);
    layout->addWidget(preview_, 1);

    QGroupBox* typeGroup = Group(QStringLiteral(" Тип "), this);
    cbType_ = new QComboBox(typeGroup);
    cbType_->setObjectName(QStringLiteral("cbType"));
    // The position in the list is the numeric value of THighlightKind, and the index is cast
    // straight to it and back. Reordering these texts would change the meaning of the choice.
    cbType_->addItems({QStringLiteral("Нет"), QStringLiteral("Цветом"), QStringLiteral("Шрифтом"),
                       QStringLiteral("Цветом и шрифтом")});
    typeGroup->layout()->addWidget(cbType_);
    layout->addWidget(typeGroup);

    QGroupBox* colorGroup = Group(QStringLiteral(" Цвет "), this);
    sample_ = new QLabel(colorGroup);
    sample_->setObjectName(QStringLiteral("ColorSample"));
    sample_->setFixedSize(24, 18);
    sample_->setAutoFillBackground(true);
    auto* choose = new QPushButton(QStringLiteral("Выбрать"), colorGroup);
    choose->setObjectName(QStringLiteral("btnColor"));
    colorGroup->layout()->addWidget(sample_);
    colorGroup->layout()->addWidget(choose);
    layout->addWidget(colorGroup);

    QGroupBox* styleGroup = Group(QStringLiteral(" Стиль "), this);
    for (const StyleBox& b : kStyleBoxes) {
        auto* check = new QCheckBox(QString::fromUtf16(b.text), styleGroup);
        check->setObjectName(QString::fromLatin1(b.name));
        styleGroup->layout()->addWidget(check);
        styleBoxes_.append(check);
        connect(check, &QCheckBox::toggled, this, &TGridStyleFrame::ReadControls);
    }
    layout->addWidget(styleGroup);

    // Connected after the list is filled, because adding the first entries to an empty combo box
    // already changes its current index and would call ReadControls.
    connect(cbType_, &QComboBox::currentIndexChanged, this, &TGridStyleFrame::ReadControls);
    connect(choose, &QPushButton::clicked, this, &TGridStyleFrame::ChooseColor);
}

// Signals are blocked while the controls are filled, so that ReadControls does not run on a
// half-loaded item. The single call at the end takes the values over, and is needed even when no
// control changed, since the colour may have. Style 6, for example, checks italic and underline,
// which are read back as 2 | 4 = 6.
void TGridStyleFrame::SetItem(const TStyleItem& item)
{
    preview_->setText(item.Caption);
    color_ = item.Color;
    {
        const QSignalBlocker block(cbType_);
        cbType_->setCurrentIndex(int(item.Kind));
    }
    for (int i = 0; i < styleBoxes_.size(); ++i) {
        const QSignalBlocker block(styleBoxes_[i]);
        styleBoxes_[i]->setChecked(item.Style & kStyleBoxes[i].bit);
    }
    ReadControls();
}

void TGridStyleFrame::StoreTo(TStyleItem& item) const
{
    item.Color = color_;
    item.Style = style_;
    item.Kind = THighlightKind(kind_);
}

void TGridStyleFrame::ReadControls()
{
    kind_ = cbType_->currentIndex();
    style_ = 0;
    for (int i = 0; i < styleBoxes_.size(); ++i)
        if (styleBoxes_[i]->isChecked())
            style_ |= kStyleBoxes[i].bit;
    ShowHighlight();
}

void TGridStyleFrame::ShowHighlight()
{
    QPalette samplePalette = sample_->palette();
    samplePalette.setColor(QPalette::Window, ToQColor(color_));
    sample_->setPalette(samplePalette);

    // Font and text colour start afresh from the parent's font and the window text colour.
    // Starting from the preview's current look would leave it bold or coloured after the user
    // switches to a kind that uses neither.
    QFont font = parentWidget() ? parentWidget()->font() : QFont();
    QPalette palette = preview_->palette();
    palette.setColor(QPalette::WindowText, ToQColor(clWindowText));
    if (kind_ == int(THighlightKind::Color) || kind_ == int(THighlightKind::ColorAndStyle))
        palette.setColor(QPalette::WindowText, ToQColor(color_));
    if (kind_ == int(THighlightKind::Style) || kind_ == int(THighlightKind::ColorAndStyle))
        ApplyFontStyleBits(font, style_);
    preview_->setFont(font);
    preview_->setPalette(palette);
}

// The leading :: reaches the global function of the same name, which this method hides. A
// cancelled choice changes nothing. Red 255, green 128, blue 0 is packed as 0x000080FF, with red
// in the lowest byte.
void TGridStyleFrame::ChooseColor()
{
    QColor chosen;
    if (!::ChooseColor(ToQColor(color_), chosen, this))
        return;
    // Stored colours are 0x00BBGGRR.
    color_ = (chosen.blue() << 16) | (chosen.green() << 8) | chosen.red();
    ShowHighlight();
}

TDistTypeCfgForm::TDistTypeCfgForm(TCustomGridStyle& style, QWidget* parent) : QDialog(parent), style_(style)
{
    setObjectName(QStringLiteral("DistTypeCfgForm"));
    setWindowTitle(QStringLiteral("Выделение"));
    auto* layout = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox"));
    scroll->setWidgetResizable(true);
    auto* box = new QWidget(scroll);
    auto* frames = new QVBoxLayout(box);
    frames->setContentsMargins(0, 0, 0, 0);
    frames->setSpacing(0);
    for (int i = 0; i < style.Count(); ++i) {
        auto* frame = new TGridStyleFrame(box);
        frame->setObjectName(QStringLiteral("GridStyleFrame") + QString::number(i));
        frame->setProperty("tag", i);
        frames->addWidget(frame);
        frame->SetItem(style.Item(i));
        frames_.append(frame);
    }
    frames->addStretch();
    scroll->setWidget(box);
    layout->addWidget(scroll, 1);
    // Up to five kinds fit whole; more scroll within the designed height.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the horizontal bar switched off, anything wider than the area would be out of reach, so
    // the minimum width covers the frames, a vertical bar and both borders.
    scroll->setMinimumWidth(box->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width()
                            + 2 * scroll->frameWidth());
    const int framesHeight = box->sizeHint().height() + 2 * scroll->frameWidth();
    scroll->setMinimumHeight(style.Count() <= kMaxFramesWithoutScroll ? framesHeight
                                                                      : std::min(framesHeight, kDesignedScrollHeight));

    auto* buttons = new QFrame(this);
    buttons->setObjectName(QStringLiteral("PanelBtn"));
    buttons->setFrameShadow(QFrame::Sunken);
    buttons->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(buttons);
    auto* defaults = new QPushButton(QStringLiteral("По умолчанию"), buttons);
    defaults->setObjectName(QStringLiteral("BtnDefault"));
    defaults->setToolTip(QStringLiteral("F10"));
    auto* ok = new QPushButton(QStringLiteral("OK"), buttons);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), buttons);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    row->addWidget(defaults);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addWidget(buttons);

    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    // The shortcut clicks the button rather than calling SetDefaults, so key and mouse take the
    // same path.
    connect(f10, &QShortcut::activated, defaults, &QPushButton::click);
    connect(defaults, &QPushButton::clicked, this, &TDistTypeCfgForm::SetDefaults);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Tied to accepted rather than to the OK button, so that SetDefaults, which ends in accept(),
    // is stored the same way.
    connect(this, &QDialog::accepted, this, &TDistTypeCfgForm::StoreStyle);
}

void TDistTypeCfgForm::SetDefaults()
{
    for (int i = 0; i < style_.Count(); ++i) {
        TStyleItem& item = style_.Item(i);
        item.Kind = item.DefKind;
        item.Color = item.DefColor;
        item.Style = item.DefStyle;
        // The frame must be refreshed along with the item: accept() below leads to StoreStyle,
        // which copies the frames back and would otherwise overwrite the defaults with the old
        // values.
        frames_[i]->SetItem(item);
    }
    // Set before accept(), so the mark is already visible to a Save that a derived style
    // overrides.
    style_.ResetMark = true;
    accept();
}

void TDistTypeCfgForm::StoreStyle()
{
    for (int i = 0; i < frames_.size(); ++i)
        frames_[i]->StoreTo(style_.Item(i));
    style_.Save();
}

bool TDistTypeCfgForm::Run(TCustomGridStyle& style)
{
    TDistTypeCfgForm form(style);
    // StoreStyle has run by the time this returns true, so the caller finds the new values in the
    // style.
    return RunModal(form) == QDialog::Accepted;
}
