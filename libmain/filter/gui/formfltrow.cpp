/*
 * Builds a dialog that edits the options of the grid's current line directly in its field. The
 * constructor creates the panels once; UpdateControls then shows those that suit the field's type
 * and copies the field's state into them. A user's edit travels back through Change, which commits
 * the grid's editor, alters the field, repaints the line and refreshes the controls. The updating_
 * flag keeps the two directions apart. Until SetGrid supplies a grid, Row() is null and edits have
 * no effect. The list of chosen records comes from a maker kept in one program-wide slot.
 */
#include "libmain/filter/gui/formfltrow.h"

#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltlook.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/fltstring.h"
#include "libmain/filter/gui/fltgrid.h"
#include "libmain/filter/gui/fltgridrow.h"
#include "libmain/filter/gui/fltselectionlist.h"
#include "libmain/memtable/lwmultiselect.h"
#include "libmain/refs/customref.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The substring choices of a text condition, in the order of the list.
const TFltStrOption kLikeOptions[] = {fsoSubLStr, fsoSubRStr, fsoSubMStr};

// Turns the option bits into a position in the ELike list. With only fsoSubMStr set the loop stops
// at 2; with none of the three bits set the result is 3, the "Должно совпадать" entry.
int LikeIndex(TFltStrOptions options)
{
    // If several substring bits are set, the one listed first in kLikeOptions wins.
    for (int i = 0; i < 3; ++i)
        if (options & kLikeOptions[i])
            return i;
    return 3;
}

// A numeric field with a range; the single-value kinds have no bounds
// option.
bool HasBoundsOption(const TFltField* field)
{
    // A cast of nullptr gives nullptr, so a line without a field simply has no bounds option.
    const auto* numeric = dynamic_cast<const TFltNumeric*>(field);
    return numeric && !numeric->IsSimple() && !dynamic_cast<const TFltLast*>(field);
}

// The user may switch the selection of a group's members: a multiple
// selection of a book with a path column, not by shifr.
bool HasByPathOption(const TFltSelect* field)
{
    // The reference is tested before HasColumn is called on it, so a selection without a book is
    // refused rather than dereferenced.
    return field->UsrByPath && field->MultiSelected() && !field->ByShifr && field->Ref()
           && field->Ref()->HasColumn(QStringLiteral("path"));
}

void SetTextIfOther(QLineEdit* edit, const QString& text)
{
    // Setting the same text would move the cursor of the user typing.
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

// Panels appear from top to bottom in the order of the AddPanel calls. The dialog's layout must
// exist before the first of them, because AddPanel appends to it.
TFormFltRow::TFormFltRow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormFltRow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    // The window follows its layout's size hint, so it shrinks and grows as UpdateControls hides
    // and shows panels.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    pIsOn_ = AddPanel(QStringLiteral("PIsOn"));
    eIsOn_ = AddCheck(pIsOn_, QStringLiteral("EIsOn"), QStringLiteral("Включено"));
    connect(eIsOn_, &QCheckBox::toggled, this,
            [this](bool on) { Change([this, on](TFltField*) { Row()->SetChecked(on); }); });
    pInvert_ = AddPanel(QStringLiteral("PInvert"));
    eInvert_ = AddCheck(pInvert_, QStringLiteral("EInvert"), QStringLiteral("Инвертировано"));
    connect(eInvert_, &QCheckBox::toggled, this,
            [this](bool on) { Change([this, on](TFltField*) { Row()->SetInverted(on); }); });
    pExpanded_ = AddPanel(QStringLiteral("PExpanded"));
    eExpanded_ = AddCheck(pExpanded_, QStringLiteral("EExpanded"), QStringLiteral("Развернуто"));
    // The box's new state is not passed on, since the grid's call takes only the line. The false
    // argument makes this the one change that skips CommitEdit in Change.
    connect(eExpanded_, &QCheckBox::toggled, this,
            [this](bool) { Change([this](TFltField*) { grid_->ToggleExpanded(grid_->CurrentLine()); }, false); });
    pIncBounds_ = AddPanel(QStringLiteral("PIncBounds"));
    eIncBounds_ = AddCheck(pIncBounds_, QStringLiteral("EIncBounds"), QStringLiteral("С границами"));
    // The unchecked cast holds because UpdateControls shows this panel only when HasBoundsOption
    // has found a TFltNumeric.
    connect(eIncBounds_, &QCheckBox::toggled, this, [this](bool on) {
        Change([on](TFltField* field) {
            static_cast<TFltNumeric*>(field)->IncBounds = on;
            field->Changed();
        });
    });

    BuildStrPanel();
    BuildSelectPanels();

    pFltLook_ = AddPanel(QStringLiteral("PFltLook"));
    auto* lookLayout = new QHBoxLayout;
    auto* lookLabel = new QLabel(QStringLiteral("Логическая операция"), pFltLook_);
    eWithOR_ = new QComboBox(pFltLook_);
    eWithOR_->setObjectName(QStringLiteral("EWithOR"));
    eWithOR_->addItems({QStringLiteral("И"), QStringLiteral("ИЛИ")});
    lookLabel->setBuddy(eWithOR_);
    lookLayout->addWidget(lookLabel);
    lookLayout->addWidget(eWithOR_);
    static_cast<QVBoxLayout*>(pFltLook_->layout())->addLayout(lookLayout);
    // Index 1 is "ИЛИ" and sets WithOR; index 0, "И", clears it. Changing the order of the items
    // would swap the meaning.
    connect(eWithOR_, &QComboBox::currentIndexChanged, this, [this](int index) {
        Change([index](TFltField* field) {
            static_cast<TFltLook*>(field)->WithOR = index == 1;
            field->Changed();
        });
    });

    // The panel starts empty; ShowSelection puts the list's widget into it when a field first
    // needs one.
    pGridRef_ = AddPanel(QStringLiteral("PGridRef"));
    // Ten lines of check boxes high.
    pGridRef_->setFixedHeight(10 * pIsOn_->sizeHint().height());

    panelBtn_ = new QWidget(this);
    panelBtn_->setObjectName(QStringLiteral("PanelBtn"));
    auto* buttons = new QHBoxLayout(panelBtn_);
    buttons->setContentsMargins(0, 4, 0, 0);
    btnUsrVisible_ = new QPushButton(QStringLiteral("Скрыть"), panelBtn_);
    btnUsrVisible_->setObjectName(QStringLiteral("BtnUsrVisible"));
    btnShowAll_ = new QPushButton(QStringLiteral("Показать все"), panelBtn_);
    btnShowAll_->setObjectName(QStringLiteral("BtnShowAll"));
    btnCancel_ = new QPushButton(QStringLiteral("Закрыть"), panelBtn_);
    btnCancel_->setObjectName(QStringLiteral("BtnCancel"));
    btnCancel_->setToolTip(QStringLiteral("Esc,F10"));
    // Push buttons in a QDialog are auto-default, so without this Enter in one of the edits could
    // press a button, for example hide the field.
    for (QPushButton* b : {btnUsrVisible_, btnShowAll_, btnCancel_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addWidget(panelBtn_);
    connect(btnUsrVisible_, &QPushButton::clicked, this, &TFormFltRow::HideField);
    connect(btnShowAll_, &QPushButton::clicked, this, &TFormFltRow::ShowAll);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

TFormFltRow::~TFormFltRow() = default;

QWidget* TFormFltRow::GridRef() const
{
    return gridRef_ ? gridRef_->Widget() : nullptr;
}

// Each group of controls gets its own widget so that it can be hidden as a whole. The layout is a
// QVBoxLayout, and callers that add spacing or nested layouts cast to that type.
QWidget* TFormFltRow::AddPanel(const QString& name)
{
    auto* panel = new QWidget(this);
    panel->setObjectName(name);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    static_cast<QVBoxLayout*>(this->layout())->addWidget(panel);
    return panel;
}

QCheckBox* TFormFltRow::AddCheck(QWidget* panel, const QString& name, const QString& caption)
{
    auto* box = new QCheckBox(caption, panel);
    box->setObjectName(name);
    panel->layout()->addWidget(box);
    return box;
}

// The handlers here cast the field to TFltString without a check. That relies on UpdateControls
// showing PStr only for such a field.
void TFormFltRow::BuildStrPanel()
{
    pStr_ = AddPanel(QStringLiteral("PStr"));
    auto* strLayout = static_cast<QVBoxLayout*>(pStr_->layout());
    eLike_ = new QComboBox(pStr_);
    eLike_->setObjectName(QStringLiteral("ELike"));
    // The first three entries must keep the order of kLikeOptions, since the index is used in both
    // directions; the fourth stands for no substring bit.
    eLike_->addItems({QStringLiteral("Искать подстроку с начала"), QStringLiteral("Искать подстроку в конце"),
                      QStringLiteral("Искать подстроку"), QStringLiteral("Должно совпадать")});
    eLike_->setMaxVisibleItems(4);
    strLayout->addWidget(eLike_);
    connect(eLike_, &QComboBox::currentIndexChanged, this, [this](int index) {
        Change([index](TFltField* field) {
            auto* text = static_cast<TFltString*>(field);
            // Clears the three substring bits before setting at most one, leaving the other
            // options alone. Index 1 leaves only fsoSubRStr of the three, index 3 leaves none.
            TFltStrOptions options = text->Options() & ~(TFltStrOptions(fsoSubLStr) | fsoSubRStr | fsoSubMStr);
            if (index >= 0 && index < 3)
                options |= kLikeOptions[index];
            text->SetOptions(options);
            field->Changed();
        });
    });
    eCaseSensitive_ =
        AddCheck(pStr_, QStringLiteral("ECaseSenstive"), QStringLiteral("Различать прописные и заглавные буквы"));
    connect(eCaseSensitive_, &QCheckBox::toggled, this, [this](bool on) {
        Change([on](TFltField* field) {
            auto* text = static_cast<TFltString*>(field);
            // Both case flags go first, so they are never set together by this box. Clearing the
            // box sets fsoUpCase, even if the field had fsoLoCase before the box was checked.
            TFltStrOptions options = text->Options() & ~(TFltStrOptions(fsoUpCase) | fsoLoCase);
            if (!on)
                options |= fsoUpCase;
            text->SetOptions(options);
            field->Changed();
        });
    });
    eAsterisk_ = AddCheck(pStr_, QStringLiteral("EAsterisk"), QStringLiteral("Использовать звездочку (*)"));
    connect(eAsterisk_, &QCheckBox::toggled, this, [this](bool on) {
        Change([on](TFltField* field) {
            auto* text = static_cast<TFltString*>(field);
            text->SetOptions(on ? text->Options() | fsoAstAsLike : text->Options() & ~TFltStrOptions(fsoAstAsLike));
            field->Changed();
        });
    });
    eWithSeparator_ = AddCheck(pStr_, QStringLiteral("EWithSeparator"), QStringLiteral("Использовать разделитель"));
    connect(eWithSeparator_, &QCheckBox::toggled, this, [this](bool on) {
        Change([on](TFltField* field) {
            static_cast<TFltString*>(field)->WithSeparator = on;
            field->Changed();
        });
    });
    eSeparator_ = new QLineEdit(pStr_);
    eSeparator_->setObjectName(QStringLiteral("ESeparator"));
    eSeparator_->setMaxLength(1);
    eSeparator_->setMaximumWidth(40);
    strLayout->addWidget(eSeparator_);
    // textEdited reports only the user's typing, not setText from a refresh. An empty box is
    // passed over, so the field keeps its last separator while the user replaces the character.
    connect(eSeparator_, &QLineEdit::textEdited, this, [this](const QString& separator) {
        if (separator.isEmpty())
            return;
        Change([separator](TFltField* field) {
            static_cast<TFltString*>(field)->SetSeparator(separator);
            field->Changed();
        });
    });
    eMemo_ = new QPlainTextEdit(pStr_);
    eMemo_->setObjectName(QStringLiteral("EMemo"));
    eMemo_->setTabChangesFocus(true);
    eMemo_->setMaximumHeight(80);
    strLayout->addSpacing(4);
    strLayout->addWidget(eMemo_);
    strLayout->addSpacing(4);
    // textChanged also fires when UpdateControls fills the memo; the updating_ test in Change
    // stops that from being written back. With separator ";" the lines "a" and "b" become the
    // value "a;b".
    connect(eMemo_, &QPlainTextEdit::textChanged, this, [this] {
        Change([this](TFltField* field) {
            auto* text = static_cast<TFltString*>(field);
            field->SetRowText(0, eMemo_->toPlainText().split(u'\n').join(text->Separator()));
        });
    });
}

// The two panels exclude each other: PAsterisk needs ByShifr, while HasByPathOption demands that
// it is off.
void TFormFltRow::BuildSelectPanels()
{
    pAsterisk_ = AddPanel(QStringLiteral("PAsterisk"));
    eRightAsteriskAdd_ =
        AddSelectCheck(pAsterisk_, QStringLiteral("ERightAsteriskAdd"),
                       QStringLiteral("Добавлять правую звездочку (*)"), &TFltSelect::RightAsteriskAdd);
    eRightAsterisk_ = AddSelectText(pAsterisk_, QStringLiteral("ERightAsterisk"),
                                    QStringLiteral("Заменитель правой звездочки (*)"), &TFltSelect::RightAsterisk);
    eLeftAsteriskAdd_ = AddSelectCheck(pAsterisk_, QStringLiteral("ELeftAsteriskAdd"),
                                       QStringLiteral("Добавлять левую звездочку (*)"), &TFltSelect::LeftAsteriskAdd);
    eLeftAsterisk_ = AddSelectText(pAsterisk_, QStringLiteral("ELeftAsterisk"),
                                   QStringLiteral("Заменитель левой звездочки (*)"), &TFltSelect::LeftAsterisk);

    pByPath_ = AddPanel(QStringLiteral("PByPath"));
    eByPath_ = AddSelectCheck(pByPath_, QStringLiteral("EByPath"), QStringLiteral("Выбирать элементы группы"),
                              &TFltSelect::ByPath);
}

// The option is a pointer to a member, so one handler serves any bool of TFltSelect. It is applied
// to the field current at the click, not to one fixed when the box was made.
QCheckBox* TFormFltRow::AddSelectCheck(QWidget* panel, const QString& name, const QString& caption,
                                       bool TFltSelect::*option)
{
    QCheckBox* box = AddCheck(panel, name, caption);
    connect(box, &QCheckBox::toggled, this,
            [this, option](bool on) { ChangeSelect([on, option](TFltSelect& field) { field.*option = on; }); });
    return box;
}

// Capturing the text by reference is enough, because ChangeSelect runs the change before the
// handler returns.
QLineEdit* TFormFltRow::AddSelectText(QWidget* panel, const QString& name, const QString& caption,
                                      QString TFltSelect::*option)
{
    auto* line = new QHBoxLayout;
    auto* label = new QLabel(caption, panel);
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(name);
    edit->setMaximumWidth(80);
    label->setBuddy(edit);
    line->addWidget(label);
    line->addWidget(edit);
    static_cast<QVBoxLayout*>(panel->layout())->addLayout(line);
    connect(edit, &QLineEdit::textEdited, this, [this, option](const QString& text) {
        ChangeSelect([&text, option](TFltSelect& field) { field.*option = text; });
    });
    return edit;
}

// The grid is held by a QPointer: once it is destroyed, Row() gives nullptr and the handlers do
// nothing. Passing nullptr empties the title and disables the on/off box.
void TFormFltRow::SetGrid(TFltGrid* grid)
{
    grid_ = grid;
    UpdateControls();
}

TFltGridRow* TFormFltRow::Row() const
{
    return grid_ ? grid_->CurrentRow() : nullptr;
}

// Setting a control emits the same signals as a user's click, and those handlers end in Change.
// The updating_ flag makes them return at once and also stops a nested refresh. An exit added
// before the flag is reset would leave all later edits ignored.
void TFormFltRow::UpdateControls()
{
    if (updating_)
        return;
    updating_ = true;
    const TFltGridRow* row = Row();
    TFltField* field = row ? row->Field() : nullptr;
    setWindowTitle(row ? row->Title() : QString());
    const bool readOnly = !row || row->ReadOnly();
    // The on/off panel disappears without a line, whereas the inversion box stays in place and is
    // only disabled.
    pIsOn_->setVisible(row != nullptr);
    eIsOn_->setChecked(row && row->Checked());
    eIsOn_->setEnabled(!readOnly);
    eInvert_->setChecked(row && row->Inverted());
    eInvert_->setEnabled(row && row->CanInvert() && !readOnly);
    pExpanded_->setVisible(row && row->HasGlyph());
    eExpanded_->setChecked(row && row->Expanded());
    // The last visible field cannot be hidden. The test of row comes first and also guards grid_,
    // since a row exists only with a grid.
    btnUsrVisible_->setEnabled(row && row->UsrVisible() && grid_->HasSeveralVisibleFields());

    auto* text = dynamic_cast<TFltString*>(field);
    pStr_->setVisible(text != nullptr);
    if (text) {
        const TFltStrOptions options = text->Options();
        // The box is checked only when neither case flag is set; either one counts as ignoring
        // case.
        eCaseSensitive_->setChecked(!(options & (TFltStrOptions(fsoUpCase) | fsoLoCase)));
        eLike_->setCurrentIndex(LikeIndex(options));
        eAsterisk_->setChecked(options & fsoAstAsLike);
        eWithSeparator_->setChecked(text->WithSeparator);
        eSeparator_->setText(text->Separator());
        // The memo keeps the lines the user typed while they give the value.
        if (eMemo_->toPlainText().split(u'\n').join(text->Separator()) != text->GetRowText(0))
            eMemo_->setPlainText(text->GetRowText(0));
    }
    auto* group = dynamic_cast<TFltLook*>(field);
    // A group whose SaveWithOR is off gets no choice of operation, though the combo box is still
    // kept in step with it.
    pFltLook_->setVisible(group && group->SaveWithOR);
    if (group)
        eWithOR_->setCurrentIndex(group->WithOR ? 1 : 0);
    pIncBounds_->setVisible(HasBoundsOption(field));
    if (const auto* numeric = dynamic_cast<const TFltNumeric*>(field))
        eIncBounds_->setChecked(numeric->IncBounds);

    auto* select = dynamic_cast<TFltSelect*>(field);
    pAsterisk_->setVisible(select && select->ByShifr);
    pByPath_->setVisible(select && HasByPathOption(select));
    // Without a registered maker the panel stays hidden instead of leaving an empty area.
    pGridRef_->setVisible(select && select->HasActiveSelection() && FltSelectionListMaker());
    if (select) {
        eLeftAsteriskAdd_->setChecked(select->LeftAsteriskAdd);
        eRightAsteriskAdd_->setChecked(select->RightAsteriskAdd);
        SetTextIfOther(eLeftAsterisk_, select->LeftAsterisk);
        SetTextIfOther(eRightAsterisk_, select->RightAsterisk);
        eByPath_->setChecked(select->ByPath);
        if (select->HasActiveSelection())
            ShowSelection(select);
    }
    updating_ = false;
}

// Expects a field with an active selection, as UpdateControls checks, because the selection is
// dereferenced below.
void TFormFltRow::ShowSelection(TFltSelect* field)
{
    if (!gridRef_) {
        if (!FltSelectionListMaker())
            return;
        gridRef_ = FltSelectionListMaker()(this, pGridRef_, [this] { AddToSelection(); });
        pGridRef_->layout()->addWidget(gridRef_->Widget());
    }
    // The list stays as the user left it while it shows the same field.
    if (listField_ == field)
        return;
    // A QPointer holds the field, so it turns null when the field is destroyed, and a new field at
    // the same address is not mistaken for the old one.
    listField_ = field;
    gridRef_->ShowSelection(field->Name(), *field->Selection());
}

// Runs from the list's callback, so gridRef_ already exists. The field is looked up anew from the
// current line, not remembered from when the list was made.
void TFormFltRow::AddToSelection()
{
    TFltGridRow* row = Row();
    auto* field = row ? dynamic_cast<TFltSelect*>(row->Field()) : nullptr;
    if (!field || !field->Ref())
        return;
    grid_->CommitEdit();
    TLwMultiSelect& list = *gridRef_->SelectionSet();
    field->SelectInto(list);
    // A record chosen again is listed once; rows go from the last up, so
    // the others keep their numbers.
    const int code = list.FieldIndex(field->Ref()->ColumnName(QStringLiteral("code")));
    // Without a code column the index is negative and repeated records are left in place.
    if (code >= 0) {
        // The first occurrence stays. For codes 5, 7, 5, 7 the rows to remove are collected as 3,
        // 2, and deleting in that order leaves 5, 7.
        QVariantList seen;
        QList<int> again;
        for (int row = 0; row < list.RowCount(); ++row) {
            const QVariant value = list.RowValue(row, code);
            if (seen.contains(value))
                again.prepend(row);
            else
                seen.append(value);
        }
        for (int row : again) {
            // Delete takes no row number, so the row must be made current first.
            list.SetCurrentRow(row);
            list.Delete();
        }
    }
    // Comes after the removal, so the field receives the list without the repeats.
    gridRef_->DoChange();
}

// Casts without a check, so it may be used only by controls in panels that are shown for a
// TFltSelect.
void TFormFltRow::ChangeSelect(const std::function<void(TFltSelect& field)>& change)
{
    Change([&change](TFltField* field) {
        change(*static_cast<TFltSelect*>(field));
        field->Changed();
    });
}

// Does nothing during a refresh, without a line or for a line without a field, so a change
// function always gets a field.
void TFormFltRow::Change(const std::function<void(TFltField* field)>& change, bool commit)
{
    TFltGridRow* row = Row();
    if (updating_ || !row || !row->Field())
        return;
    if (commit)
        grid_->CommitEdit();
    change(row->Field());
    grid_->RepaintLine(grid_->CurrentLine());
    // Reading the field back shows what it really holds after the change and updates panels that
    // depend on the changed option.
    UpdateControls();
}

// Callers must have made sure that there is a grid. The handler is optional and runs before the
// window closes.
void TFormFltRow::FieldsShownChanged()
{
    if (grid_->OnUsrVisibleChange)
        grid_->OnUsrVisibleChange(grid_);
    accept();
}

void TFormFltRow::HideField()
{
    TFltGridRow* row = Row();
    if (!row || !row->Field() || !grid_->HasSeveralVisibleFields())
        return;
    grid_->CommitEdit();
    // The filter tells the grid, which rebuilds its lines.
    row->Field()->SetNotifyFlag(false);
    // The row pointer must not be used from here on, as the rebuilt grid may have dropped that
    // line.
    FieldsShownChanged();
}

// Needs only a grid, not a current line, so it still works when no line is left to select.
void TFormFltRow::ShowAll()
{
    if (!grid_)
        return;
    grid_->CommitEdit();
    grid_->ShowAllFields();
    FieldsShownChanged();
}

// accept() and reject() both end here, so the list's layout is saved however the window is closed.
void TFormFltRow::done(int result)
{
    if (gridRef_)
        gridRef_->SaveLayout();
    QDialog::done(result);
}

void TFormFltRow::keyPressEvent(QKeyEvent* event)
{
    // Goes through the button, so the keys close the window only while it is visible and enabled;
    // otherwise the key press is swallowed. With a modifier held, the key goes to QDialog.
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_F10) && event->modifiers() == Qt::NoModifier) {
        if (btnCancel_->isVisible() && btnCancel_->isEnabled())
            btnCancel_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace {
// A local static is built on first use, so a maker can be registered during static initialization,
// whatever the order of the source files.
TFltSelectionListMaker& SelectionListMakerSlot()
{
    static TFltSelectionListMaker maker;
    return maker;
}
} // namespace

// Replaces the previous maker. A window that already made its list keeps it.
void SetFltSelectionListMaker(TFltSelectionListMaker maker)
{
    SelectionListMakerSlot() = std::move(maker);
}

// Until a maker is set this returns an empty function, which tests as false; callers must test it
// before calling it.
const TFltSelectionListMaker& FltSelectionListMaker()
{
    return SelectionListMakerSlot();
}
