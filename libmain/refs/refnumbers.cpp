/*
 * Fills the program's registry from one static table of numbers, names and captions, then gives
 * the plain book class to some of those numbers. Registration and the number list walk the same
 * table, so they agree in content and order. The plain books are a separate hand-written list, and
 * attaching their class throws if a number in it is not registered yet.
 */
#include "libmain/refs/refnumbers.h"

#include "libmain/refs/refreglist.h"
#include "libmain/refs/sprref.h"

namespace {

struct CommonRef {
    int number;
    const char* name;
    const char* caption;
};

// Names are the books' keys: the section of their settings and, for the
// books of the shared table, the value of its type column.
constexpr CommonRef kCommonRefs[] = {
    {5, "Nomenclature", "Номенклатура"},
    {3203, "DragMet", "Драгоценные металлы"},
    {42, "42", "ОКДП"},
    {44, "44", "ОКПД"},
    {43, "43", "Приказ №273. Номенклатура товаров/работ/услуг для нужд заказчиков"},
    {6, "Tax", "Налоги"},
    {8, "OfCard", "Основные средства"},
    {20, "Nds", "НДС"},
    {21, "Akc", "Акциз"},
    {22, "Npr", "Налог с продаж"},
    {7, "Fee", "Начисления"},
    {103, "улицы", "Улицы"},
    {104, "KasNazn", "Целевое назначение"},
    {105, "KASCOMM", "Приложения"},
    {106, "назн-ие", "Типовые назначения"},
    {108, "города", "Населенные пункты"},
    {109, "районы", "Районы"},
    {111, "EPType", "Типы реестров эл.платежей"},
    {112, "EPServic", "Типы услуг эл.платежей"},
    {114, "Пл.Ведом", "Типы платежных ведомостей"},
    {9, "WrkPlace", "Рабочие места"},
    {117, "Документ", "Типы документов"},
    {121, "ед.изм.", "Единицы измерения"},
    {236, "IncPost", "Должности"},
    {242, "zphclnd", "Календари"},
    {300, "RefFirm", "Юридические лица"},
    {302, "RefBAc", "Расчетные счета"},
    {400, "RefNom", "Номенклатура"},
    {401, "RefEI", "Единицы измерения"},
    {402, "RefGOST", "ГОСТ"},
    {708, "SpeCalcs", "Виды расчетов"},
};

} // namespace

void RegisterCommonRefs()
{
    // A number that is already taken throws partway: the rows before it stay registered and the
    // rows after it are not added.
    TRefRegList& registry = RefRegList();
    for (const CommonRef& ref : kCommonRefs)
        registry.Register(ref.number, QString::fromUtf8(ref.name), QString::fromUtf8(ref.caption));
}

QList<int> CommonRefNumbers()
{
    QList<int> numbers;
    for (const CommonRef& ref : kCommonRefs)
        numbers.append(ref.number);
    return numbers;
}

QList<int> PlainCommonRefNumbers()
{
    // Each nonzero number here must also stand in kCommonRefs, or SetRefClass throws when the
    // class is attached.
    return {103, 108, 109, 0, 105, 3203};
}

void AttachCommonRefClasses()
{
    // The separator 0 has to be skipped: Register refuses it, so SetRefClass would find no such
    // book.
    for (int number : PlainCommonRefNumbers())
        if (number != 0)
            RefRegList().SetRefClass(RefClassOf<TSprRef>(), number);
}
