#pragma once

#include <Qt>

// Return and the keypad's Enter both confirm.
inline bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The modifiers that key maps tell apart: Shift, Ctrl, Alt and Meta, without
// the keypad's flag.
inline Qt::KeyboardModifiers HeldModifiers(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}
