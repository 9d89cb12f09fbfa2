#pragma once

#include <QObject>

// Tells the project that holds item, found through the item's parents, that its content
// changed; nothing for an item that belongs to no project.
void noteModelChange(const QObject *item);

// Sets field to value and tells the project, only when the value is a different one: an
// edit that puts back what was there changes nothing.
template<typename Field, typename Value>
void changeField(const QObject *item, Field &field, const Value &value)
{
    if (field == value)
        return;
    field = value;
    noteModelChange(item);
}
