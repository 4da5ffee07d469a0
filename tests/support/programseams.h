#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <typeinfo>

// One program-wide seam as a test process sees it: a window, hook or service
// the program installs once at its start (the row-choice window, an export
// action, the error window of statements), or one entry of a registry of
// them. Two readings of a seam are the same while their marks are equal.
struct TSeam {
    QString Name;
    // What fills the seam: the type of the function object it holds (and
    // the address of a plain function or an object), "none" when empty.
    QString Mark;
    // Sets the seam back to what it held when it was read.
    std::function<void()> PutBack{};
    // Takes a registry's entry out again; empty for a seam that is always
    // there, and for an entry that has no way out.
    std::function<void()> Remove{};
    // The program itself adds entries of this registry as it runs (the
    // users' own books of a database, say): only main's entries are held.
    bool ProgramAdds = false;
};
using TProgramSeams = QList<TSeam>;

inline QString SeamMarkOfNone()
{
    return QStringLiteral("none");
}

inline QString SeamMark(const void* object)
{
    return object ? QStringLiteral("object@") + QString::number(reinterpret_cast<quintptr>(object), 16)
                  : SeamMarkOfNone();
}

// Lambdas differ by type, so a test's own function differs from the
// program's even where it calls the same code; plain functions by address.
template <typename R, typename... A>
QString SeamMark(const std::function<R(A...)>& f)
{
    if (!f)
        return SeamMarkOfNone();
    QString mark = QString::fromLatin1(f.target_type().name());
    if (R(*const* plain)(A...) = f.template target<R (*)(A...)>())
        mark += u'@' + QString::number(reinterpret_cast<quintptr>(*plain), 16);
    return mark;
}

inline QString SeamMark(const QString& text)
{
    return u'"' + text + u'"';
}

inline QString SeamMark(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// The seam of a value that is read and set in place (a hook, a service of
// a struct of services, a switch): the mark of what it holds now, and the
// way back to it.
template <typename T>
TSeam SeamOf(const QString& name, T& place)
{
    return {name, SeamMark(place), [&place, held = place] { place = held; }};
}

// The seam behind a setter that answers the previous value: read by
// setting it to what it holds, which changes nothing.
template <typename T>
TSeam SeamOfSetter(const QString& name, T (*set)(T))
{
    T held = set(T{});
    set(held);
    return {name, SeamMark(held), [set, held] { set(held); }};
}

// The seams of now that differ from main's, each named with how: a seam set
// otherwise or emptied, an entry of main's taken out, or an entry added.
inline QStringList SeamsLeftOtherwise(const TProgramSeams& main, const TProgramSeams& now)
{
    QStringList changes;
    QSet<QString> mainNames;
    for (const TSeam& m : main) {
        mainNames.insert(m.Name);
        const auto it = std::find_if(now.begin(), now.end(), [&](const TSeam& n) { return n.Name == m.Name; });
        if (it == now.end())
            changes.append(m.Name + QStringLiteral(": taken out"));
        else if (it->Mark == SeamMarkOfNone() && m.Mark != SeamMarkOfNone())
            changes.append(m.Name + QStringLiteral(": emptied"));
        else if (it->Mark != m.Mark)
            changes.append(m.Name + QStringLiteral(": set otherwise"));
    }
    for (const TSeam& n : now)
        if (!n.ProgramAdds && !mainNames.contains(n.Name))
            changes.append(n.Name + QStringLiteral(": added"));
    return changes;
}

// Puts main's seams back over now's: what differs is set back, what was
// added is taken out where it can be.
inline void PutBackSeams(const TProgramSeams& main, const TProgramSeams& now)
{
    QSet<QString> mainNames;
    for (const TSeam& m : main) {
        mainNames.insert(m.Name);
        const auto it = std::find_if(now.begin(), now.end(), [&](const TSeam& n) { return n.Name == m.Name; });
        if ((it == now.end() || it->Mark != m.Mark) && m.PutBack)
            m.PutBack();
    }
    for (const TSeam& n : now)
        if (!n.ProgramAdds && !mainNames.contains(n.Name) && n.Remove)
            n.Remove();
}
