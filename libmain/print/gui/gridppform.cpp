#include "libmain/print/gui/gridppform.h"

#include "libmain/forms/modalrunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TGridPPForm::TGridPPForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GridPPForm"));
    setWindowTitle(QStringLiteral("Параметры печати"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    const auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    eCaption_ = named(new QLineEdit(this), "ECaption");
    form->addRow(QStringLiteral("Заголовок"), eCaption_);
    eFilterInTitle_ = named(new QCheckBox(QStringLiteral("Условия фильтра в заголовке"), this), "EFilterInTitle");
    form->addRow(QString(), eFilterInTitle_);
    eOrientation_ = named(new QComboBox(this), "EOrientation");
    eOrientation_->addItems({QStringLiteral("Книжная"), QStringLiteral("Альбомная")});
    form->addRow(QStringLiteral("Ориентация"), eOrientation_);
    const auto margin = [&](const char* name, const QString& caption) {
        auto* spin = named(new QSpinBox(this), name);
        spin->setRange(0, 100);
        spin->setSuffix(QStringLiteral(" мм"));
        form->addRow(caption, spin);
        return spin;
    };
    eLeft_ = margin("ELeftMargin", QStringLiteral("Поле слева"));
    eTop_ = margin("ETopMargin", QStringLiteral("Поле сверху"));
    eRight_ = margin("ERightMargin", QStringLiteral("Поле справа"));
    eBottom_ = margin("EBottomMargin", QStringLiteral("Поле снизу"));
    eCutColumns_ = named(new QCheckBox(QStringLiteral("Обрезать колонки по краю листа"), this), "ECutColumns");
    form->addRow(QString(), eCutColumns_);
    eTotals_ = named(new QCheckBox(QStringLiteral("Итоги по числовым колонкам"), this), "ETotals");
    form->addRow(QString(), eTotals_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TGridPPForm::ShowParms(const TGridPrintParms& parms)
{
    eCaption_->setText(parms.Caption);
    eFilterInTitle_->setChecked(parms.FilterInTitle);
    eOrientation_->setCurrentIndex(parms.Landscape ? 1 : 0);
    eLeft_->setValue(parms.LeftMargin);
    eTop_->setValue(parms.TopMargin);
    eRight_->setValue(parms.RightMargin);
    eBottom_->setValue(parms.BottomMargin);
    eCutColumns_->setChecked(parms.CutColumns);
    eTotals_->setChecked(parms.Totals);
}

void TGridPPForm::StoreParms(TGridPrintParms& parms) const
{
    parms.Caption = eCaption_->text().trimmed();
    parms.FilterInTitle = eFilterInTitle_->isChecked();
    parms.Landscape = eOrientation_->currentIndex() == 1;
    parms.LeftMargin = eLeft_->value();
    parms.TopMargin = eTop_->value();
    parms.RightMargin = eRight_->value();
    parms.BottomMargin = eBottom_->value();
    parms.CutColumns = eCutColumns_->isChecked();
    parms.Totals = eTotals_->isChecked();
}

bool ShowPrintParamsDialog(TGridPrintParms& parms, QWidget* parent)
{
    TGridPPForm form(parent);
    form.ShowParms(parms);
    if (RunModal(form) != QDialog::Accepted)
        return false;
    form.StoreParms(parms);
    return true;
}

bool EditDefaultGridPrintParms(QWidget* parent)
{
    TGridPrintParms parms = TGridPrintParms::ForTables();
    parms.LoadDefaults();
    if (!ShowPrintParamsDialog(parms, parent))
        return false;
    parms.SaveAsDefaults();
    return true;
}
