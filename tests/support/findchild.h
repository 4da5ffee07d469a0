#pragma once

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

// The child of parent with that object name; a test failure when there is none.
template <typename T>
T* Find(QWidget& parent, const char* name)
{
    T* w = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}
