/*
 * Builds a dialog of check boxes, each tied by name to a field of the record, plus one optional
 * set of radio buttons for text matching. AddPanel, AddCriterion and AddMatchOptions fill the body
 * and remember the pairs. BindControls then copies the record into the controls, and CanSave
 * copies the controls back once at least one visible box is ticked. The radio buttons follow both
 * the form's mode and the box they are tied to.
 */
#include "libmain/refs/gui/formfindref.h"

#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "platform/dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormFindRef::TFormFindRef(QWidget* parent, const QString& caption) : TChildFormAvto(parent)
{
    SetBaseCaption(caption);
    FixedCaptions = true;
    DbBound = false;
    BtnOk()->setText(QStringLiteral("Найти"));
    auto* layout = new QVBoxLayout(Body());
    layout->addWidget(new QLabel(QStringLiteral("Должны сопадать..."), Body()));
}

QWidget* TFormFindRef::AddPanel(const char* name)
{
    auto* panel = new QWidget(Body());
    panel->setObjectName(QLatin1String(name));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    Body()->layout()->addWidget(panel);
    return panel;
}

// The cast relies on the panel coming from AddPanel, which gives it a QGridLayout.
QGridLayout* TFormFindRef::GridOf(QWidget* panel)
{
    return static_cast<QGridLayout*>(panel->layout());
}

QCheckBox* TFormFindRef::AddCriterion(QWidget* panel, int row, const char* field, const char* box,
                                      const QString& caption)
{
    auto* check = new QCheckBox(caption, panel);
    check->setObjectName(QLatin1String(box));
    GridOf(panel)->addWidget(check, row, 0);
    boxes_.append({QLatin1String(field), check});
    return check;
}

void TFormFindRef::AddMatchOptions(QWidget* panel, const char* name, const char* field, QCheckBox* tiedTo)
{
    // There is one set of match options per form: a second call would replace the remembered
    // field, box and button group.
    optField_ = QLatin1String(field);
    tiedTo_ = tiedTo;
    matchOptBox_ = new QWidget(panel);
    matchOptBox_->setObjectName(QLatin1String(name));
    auto* options = new QVBoxLayout(matchOptBox_);
    matchOpt_ = new QButtonGroup(matchOptBox_);
    int id = 0;
    // The position in this list is the button's id and also the number stored in the record, so
    // reordering the captions changes what saved values mean.
    for (const char* caption : {"Слева", "Справа", "Подстрока", "Равенство"}) {
        auto* button = new QRadioButton(QString::fromUtf8(caption), matchOptBox_);
        button->setObjectName(QLatin1String(name) + QString::number(id));
        matchOpt_->addButton(button, id++);
        options->addWidget(button);
    }
    // The options stand in column 1 and span the rows the grid has at this moment, so the criteria
    // are best added first.
    GridOf(panel)->addWidget(matchOptBox_, 0, 1, qMax(1, GridOf(panel)->rowCount()), 1);
    connect(tiedTo, &QCheckBox::toggled, this, [this] { UpdateMatchOpt(); });
}

QCheckBox* TFormFindRef::Criterion(const char* field) const
{
    for (const Box& b : boxes_)
        if (b.field == QLatin1String(field))
            return b.box;
    return nullptr;
}

void TFormFindRef::UpdateMatchOpt()
{
    if (matchOptBox_)
        matchOptBox_->setEnabled(tiedTo_->isChecked() && InModeSet(Mode(), TModeSet::Edit));
}

void TFormFindRef::BindControls()
{
    TChildFormAvto::BindControls();
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    // A box is ticked for exactly 1, and a box whose field the record lacks keeps its state.
    for (const Box& b : boxes_)
        if (const TFldRec* field = rec->FindField(b.field))
            b.box->setChecked(field->GetAsInteger() == 1);
    // A stored number without a button of that id, such as 7, leaves the radio buttons as they
    // were.
    if (const TFldRec* option = matchOpt_ ? rec->FindField(optField_) : nullptr)
        if (QAbstractButton* button = matchOpt_->button(option->GetAsInteger()))
            button->setChecked(true);
}

void TFormFindRef::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    UpdateMatchOpt();
}

bool TFormFindRef::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    // A box on a hidden panel is no criterion the user could see.
    QCheckBox* first = nullptr;
    bool any = false;
    for (const Box& b : boxes_)
        if (b.box->isVisibleTo(this)) {
            // Remember the first visible box, so that the focus has somewhere to go when nothing
            // is ticked.
            first = first ? first : b.box;
            any = any || b.box->isChecked();
        }
    if (!any) {
        ShowMessage(QStringLiteral("Необходимо задействовать один из критериев"));
        if (first)
            first->setFocus();
        return false;
    }
    TTableRec* rec = GetRec();
    // A ticked box on a hidden panel is stored as 0, so the record matches what the user saw.
    for (const Box& b : boxes_)
        if (TFldRec* field = rec->FindField(b.field))
            field->SetAsInteger(b.box->isChecked() && b.box->isVisibleTo(this) ? 1 : 0);
    // checkedId() is -1 when no button is checked; qMax turns that into 0, the first option.
    if (TFldRec* option = matchOpt_ ? rec->FindField(optField_) : nullptr)
        option->SetAsInteger(qMax(0, matchOpt_->checkedId()));
    return true;
}
