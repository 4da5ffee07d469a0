/*
 * Holds the find, replace and confirm-replacement dialogs; they only collect answers, and the
 * searching is left to the caller. TTextReplaceDialog extends the find dialog by adding a second
 * row to the grid its base constructor made. The caller sets texts, histories and options before
 * running a dialog and reads them afterwards; done() moves the entered texts to the top of the
 * histories on acceptance. TConfirmReplaceDialog returns its answer as the dialog result and is
 * positioned beside the match by PlaceNearMatch.
 */
#include "libmain/sqlmon/gui/searchdialogs.h"

#include "libmain/sqlmon/gui/dialogparts.h"

#include "platform/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QCheckBox* Check(const char* name, const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

TTextSearchDialog::TTextSearchDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TextSearchDialog"));
    setWindowTitle(QStringLiteral("Поиск текста"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);

    // The input row lives in a widget of its own so that a derived dialog can add rows above the
    // options without rebuilding the main layout.
    fields_ = new QWidget(this);
    auto* grid = new QGridLayout(fields_);
    grid->setContentsMargins(0, 0, 0, 0);
    cbSearchText_ = HistoryCombo("cbSearchText", fields_, 260);
    auto* label = new QLabel(QStringLiteral("&Искать:"), fields_);
    // The buddy makes the label's Alt shortcut move the focus to the combo.
    label->setBuddy(cbSearchText_);
    grid->addWidget(label, 0, 0);
    grid->addWidget(cbSearchText_, 0, 1);
    layout->addWidget(fields_);

    auto* row = new QHBoxLayout;
    auto* options = new QGroupBox(QStringLiteral("Условия"), this);
    options->setObjectName(QStringLiteral("gbSearchOptions"));
    auto* optionsLayout = new QVBoxLayout(options);
    cbSearchCaseSensitive_ =
        Check("cbSearchCaseSensitive", QStringLiteral("&Case sensitive (Учитывать регистр)"), options);
    cbSearchWholeWords_ = Check("cbSearchWholeWords", QStringLiteral("&Whole words only (Слова целиком)"), options);
    cbSearchFromCursor_ = Check("cbSearchFromCursor", QStringLiteral("&From Cursor (С позиции курсора)"), options);
    cbSearchSelectedOnly_ =
        Check("cbSearchSelectedOnly", QStringLiteral("In &selected text (В выделенном тексте)"), options);
    cbRegularExpression_ =
        Check("cbRegularExpression", QStringLiteral("&Regular expression (Регулярное выражение)"), options);
    for (QCheckBox* box : {cbSearchCaseSensitive_, cbSearchWholeWords_, cbSearchFromCursor_, cbSearchSelectedOnly_,
                           cbRegularExpression_})
        optionsLayout->addWidget(box);
    auto* direction = new QGroupBox(QStringLiteral("Направление"), this);
    direction->setObjectName(QStringLiteral("rgSearchDirection"));
    auto* directionLayout = new QVBoxLayout(direction);
    forward_ = new QRadioButton(QStringLiteral("Forwar&d (Вперед)"), direction);
    forward_->setObjectName(QStringLiteral("rbForward"));
    backward_ = new QRadioButton(QStringLiteral("&Backward (Назад)"), direction);
    backward_->setObjectName(QStringLiteral("rbBackward"));
    // One direction has to be ticked from the start, because the two buttons exclude each other
    // but neither is ticked by default.
    forward_->setChecked(true);
    directionLayout->addWidget(forward_);
    directionLayout->addWidget(backward_);
    directionLayout->addStretch();
    row->addWidget(options);
    row->addWidget(direction);
    layout->addLayout(row);

    layout->addLayout(OkCancelRow(this, "btnOK", QStringLiteral("OK"), "btnCancel"));
    // Ties the dialog to its size hint: the user cannot resize it, and it grows by itself when
    // TTextReplaceDialog adds its row.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TTextSearchDialog::SearchText() const
{
    return cbSearchText_->currentText();
}

void TTextSearchDialog::SetSearchText(const QString& text)
{
    // Changes the edit line only; the text enters the history when the dialog is accepted.
    cbSearchText_->setEditText(text);
}

QStringList TTextSearchDialog::SearchHistory() const
{
    return ComboItems(cbSearchText_);
}

void TTextSearchDialog::SetSearchHistory(const QStringList& items)
{
    // SetComboItems keeps the edit line, so the history and the text can be set in either order.
    // On a new dialog the line stays empty instead of showing the first item.
    SetComboItems(cbSearchText_, items);
}

bool TTextSearchDialog::SearchBackwards() const
{
    return backward_->isChecked();
}

// Ticks the wanted button instead of unticking the other, since Qt ignores an attempt to untick
// the checked button of an exclusive pair.
void TTextSearchDialog::SetSearchBackwards(bool on)
{
    (on ? backward_ : forward_)->setChecked(true);
}

bool TTextSearchDialog::SearchCaseSensitive() const
{
    return cbSearchCaseSensitive_->isChecked();
}

void TTextSearchDialog::SetSearchCaseSensitive(bool on)
{
    cbSearchCaseSensitive_->setChecked(on);
}

bool TTextSearchDialog::SearchFromCursor() const
{
    return cbSearchFromCursor_->isChecked();
}

void TTextSearchDialog::SetSearchFromCursor(bool on)
{
    cbSearchFromCursor_->setChecked(on);
}

bool TTextSearchDialog::SearchInSelectionOnly() const
{
    return cbSearchSelectedOnly_->isChecked();
}

void TTextSearchDialog::SetSearchInSelectionOnly(bool on)
{
    cbSearchSelectedOnly_->setChecked(on);
}

bool TTextSearchDialog::SearchWholeWords() const
{
    return cbSearchWholeWords_->isChecked();
}

void TTextSearchDialog::SetSearchWholeWords(bool on)
{
    cbSearchWholeWords_->setChecked(on);
}

bool TTextSearchDialog::SearchRegularExpression() const
{
    return cbRegularExpression_->isChecked();
}

void TTextSearchDialog::SetSearchRegularExpression(bool on)
{
    cbRegularExpression_->setChecked(on);
}

// accept() and reject() both end in done(), so this one override sees either outcome. The history
// is updated before the base call, so it is ready when exec() returns. A rejected dialog leaves
// the history alone, and PushComboText skips an empty text.
void TTextSearchDialog::done(int result)
{
    if (result == QDialog::Accepted)
        PushComboText(cbSearchText_);
    QDialog::done(result);
}

TTextReplaceDialog::TTextReplaceDialog(QWidget* parent) : TTextSearchDialog(parent)
{
    setObjectName(QStringLiteral("TextReplaceDialog"));
    setWindowTitle(QStringLiteral("Замена текста"));
    // The cast is unchecked and relies on the base constructor giving fields_ a QGridLayout. Row 0
    // holds the search text, so the replacement goes to row 1; changing either there means
    // changing this too.
    auto* grid = static_cast<QGridLayout*>(Fields()->layout());
    cbReplaceText_ = HistoryCombo("cbReplaceText", Fields(), 260);
    auto* label = new QLabel(QStringLiteral("&Заменить на:"), Fields());
    label->setBuddy(cbReplaceText_);
    grid->addWidget(label, 1, 0);
    grid->addWidget(cbReplaceText_, 1, 1);
}

QString TTextReplaceDialog::ReplaceText() const
{
    return cbReplaceText_->currentText();
}

void TTextReplaceDialog::SetReplaceText(const QString& text)
{
    cbReplaceText_->setEditText(text);
}

QStringList TTextReplaceDialog::ReplaceHistory() const
{
    return ComboItems(cbReplaceText_);
}

void TTextReplaceDialog::SetReplaceHistory(const QStringList& items)
{
    SetComboItems(cbReplaceText_, items);
}

void TTextReplaceDialog::done(int result)
{
    if (result == QDialog::Accepted)
        PushComboText(cbReplaceText_);
    // Goes through the base dialog's done(), not straight to QDialog, so that the search text is
    // pushed to its history as well.
    TTextSearchDialog::done(result);
}

TConfirmReplaceDialog::TConfirmReplaceDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmReplaceDialog"));
    setWindowTitle(QStringLiteral("Запрос на замену"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    lblConfirmation_ = new QLabel(this);
    lblConfirmation_->setObjectName(QStringLiteral("lblConfirmation"));
    lblConfirmation_->setWordWrap(true);
    top->addWidget(image, 0, Qt::AlignTop);
    top->addWidget(lblConfirmation_, 1);
    layout->addLayout(top);
    auto* buttons = new QHBoxLayout;
    const struct {
        const char* name;
        const char* text;
        int result;
    } kButtons[] = {{"btnReplace", "&Да", mrYes},
                    {"btnSkip", "&Нет", mrNo},
                    {"btnCancel", "Отказ", mrCancel},
                    {"btnReplaceAll", "Да для &всех", mrYesToAll}};
    for (const auto& b : kButtons) {
        QPushButton* button = NamedButton(b.name, QString::fromUtf8(b.text), this);
        const int result = b.result;
        // The dialog ends with the button's own mr code, so exec() returns mrYes, mrNo, mrCancel
        // or mrYesToAll, not Accepted. Esc or closing the window goes through reject() and returns
        // QDialog::Rejected. The code is captured by value because the button table is gone by the
        // time of a click.
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        if (result == mrYes)
            button->setDefault(true);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
}

QString TConfirmReplaceDialog::Question() const
{
    return lblConfirmation_->text();
}

// Puts the dialog next to the match without covering its line. The area, x, top and bottom must
// share one coordinate system, the one move() uses: screen coordinates for a top-level dialog.
void TConfirmReplaceDialog::PlaceNearMatch(const QRect& area, int x, int top, int bottom, const QString& searched)
{
    lblConfirmation_->setText(QStringLiteral("Заменить этот текст \"%1\"?").arg(searched));
    // The question's length affects the size, so the text is set and the dialog resized before its
    // width and height are read.
    adjustSize();
    const int w = width();
    const int h = height();
    // The dialog starts at x and is shifted left if it would pass the right edge: in an area from
    // 0 to 999, a width of 300 at x = 800 ends up at 699. A dialog at least as wide as the area is
    // centred on it, so it may stick out equally on both sides.
    int left = x;
    if (w >= area.width())
        left = area.left() + (area.width() - w) / 2;
    else if (left + w > area.right())
        left = area.right() - w;
    // Below the match by default, above it when the match ends in the lowest third of the area.
    // With a top of 0 and a height of 900 the limit is 600: a bottom of 500 gives y = 504, while a
    // match from 600 to 620 and a dialog 120 high give 600 - 120 - 4 = 476.
    const int y = bottom - area.top() > area.height() * 2 / 3 ? top - h - 4 : bottom + 4;
    move(left, y);
}
