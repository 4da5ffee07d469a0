/*
 * Supplies the list and the card of the subdivision book and registers the window classes of the
 * common books. The card builds its full name row once, in the constructor, while SetupControls
 * decides for each record whether the row is shown and bound. It also remembers the name as
 * loaded, and FollowName compares later edits with it.
 */
#include "libmain/books/gui/sbdwindows.h"

#include "libmain/books/gui/bookeventers.h"
#include "libmain/books/gui/cbcwindows.h"
#include "libmain/books/gui/empwindows.h"
#include "libmain/books/gui/firmwindows.h"
#include "libmain/books/gui/flatwindows.h"
#include "libmain/books/gui/smallbookwindows.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>

TGridSbd::TGridSbd(QWidget* parent) : TGridSpr(parent)
{
    setObjectName(QStringLiteral("GridSbd"));
    UseStandardOrder = true;
}

TTableRec* TGridSbd::GetListRecord()
{
    // The grid owns the record, and each call destroys the one before, so a pointer from an
    // earlier call must not be kept.
    listRec_.reset(GetRef()->CreateRec());
    return listRec_.get();
}

TFormSbd::TFormSbd(QWidget* parent) : TFormRef(parent)
{
    setObjectName(QStringLiteral("FormSbd"));
    pFullName_ = new QWidget(Body());
    pFullName_->setObjectName(QStringLiteral("PFullName"));
    auto* layout = new QHBoxLayout(pFullName_);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Полное наименование"), pFullName_);
    eFullName_ = new TRefFieldEdit(pFullName_);
    eFullName_->setObjectName(QStringLiteral("EFullName"));
    eFullName_->FieldName = QStringLiteral("FullName");
    eFullName_->Required = false;
    label->setBuddy(eFullName_);
    layout->addWidget(label);
    layout->addWidget(eFullName_, 1);
    if (auto* body = qobject_cast<QBoxLayout*>(Body()->layout()))
        body->insertWidget(body->indexOf(PName()) + 1, pFullName_);
    setTabOrder(EName(), eFullName_);
    connect(EName(), &QLineEdit::editingFinished, this, [this] { FollowName(); });
    // Validation runs the same step as editingFinished. Whichever comes second finds the name
    // already remembered and returns at once.
    EName()->OnValidate = [this] {
        FollowName();
        return true;
    };
}

void TFormSbd::SetupControls()
{
    TFormRef::SetupControls();
    TTableRec* rec = GetRec();
    const bool hasFullName = rec && rec->FindField(QStringLiteral("FullName"));
    pFullName_->setVisible(hasFullName);
    eFullName_->BindTableRec(hasFullName ? rec : nullptr);
    // Read after the base class has set up the controls, so that the loaded name is the starting
    // point and not a change.
    lastName_ = EName()->text();
}

void TFormSbd::FollowName()
{
    const QString name = EName()->text();
    if (name == lastName_)
        return;
    TTableRec* rec = GetRec();
    TFldRec* full = rec ? rec->FindField(QStringLiteral("FullName")) : nullptr;
    // With name and full name both "Цех 1", renaming to "Цех 2" changes both; a full name
    // "Сборочный цех 1" stays. isHidden tests the row's own flag, so a card not yet on screen
    // still passes.
    if (full && !pFullName_->isHidden() && eFullName_->text().compare(lastName_, Qt::CaseInsensitive) == 0) {
        eFullName_->setText(name);
        // The record is written as well, because setText alone only changes what the editor shows.
        full->SetAsString(name);
    }
    lastName_ = name;
}

void RegisterCommonBookWindows()
{
    RegisterRefListClass(QStringLiteral("TGridSbd"),
                         [](QWidget* owner) -> TFormDataSet* { return new TGridSbd(owner); });
    RegisterRefCardClass(QStringLiteral("TFormSbd"), [](QWidget* owner) -> TFormRef* { return new TFormSbd(owner); });
    RegisterEmpWindows();
    RegisterFlatWindows();
    RegisterFirmWindows();
    RegisterSmallBookWindows();
    RegisterCbcWindows();
    RegisterBookEventers();
}
