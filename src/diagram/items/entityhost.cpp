#include "entityhost.h"

#include "diagramitemtypes.h"

#include <QGraphicsItem>

EntityHost *EntityHost::of(QGraphicsItem *item)
{
    // The one place that asks an item for the interface; callers keep the result only
    // for the duration of a call.
    // A box's cells sit in a layer of their own; the box holds the layer.
    if (item && item->type() == DiagramItemType::EntityCellLayer)
        item = item->parentItem();
    return item ? dynamic_cast<EntityHost *>(item) : nullptr;
}
