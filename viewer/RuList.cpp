/*
 * Refreshes only those parts of a button row that exist.
 */
#include "viewer/RuList.h"

void RuListBtnsBase::selectionChanged()
{
    if (hasSelectButtons())
        updateSelectButtonStates();
    if (moveControlExists())
        updateMoveControlState();
}
