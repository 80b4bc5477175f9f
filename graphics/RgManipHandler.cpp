/*
 * Keeps a list of manipulators and carries one mouse gesture at a time from press to release. A
 * press asks the enabled manipulators for a depth and makes the nearest one active; motion and
 * release then go to that one without picking again. Presses, and the motions and releases that
 * reach an active manipulator, end in a notification, which leads to the change callback or a
 * redraw.
 */
#include "graphics/RgManipHandler.h"

#include <iostream>

#include "graphics/RgManipulator.h"

RgManipDebugHook::~RgManipDebugHook() {}

RgManipHandler::RgManipHandler()
    : debugHook(nullptr), changeCallback(nullptr), callbackData(nullptr), active(nullptr)
{
}

RgManipHandler::~RgManipHandler() { list.deleteAll(); }

void RgManipHandler::addManipulator(RgManipulator* manipulator)
{
    list.append(manipulator);
    manipulator->addedToHandler();
}

void RgManipHandler::requestRedraw() {}

void RgManipHandler::removeManipulator(RgManipulator* manipulator)
{
    RtDLListCursor cursor(list);
    for (cursor.first(); cursor.isValid(); cursor.next()) {
        // Frees the list's own cell holding the pointer, not the manipulator.
        if (*static_cast<RgManipulator**>(cursor.data()) == manipulator)
            delete static_cast<RgManipulator**>(cursor.remove());
    }
    // Cleared before the manipulator is told, so no later motion or release can reach it through
    // active.
    if (active == manipulator)
        active = nullptr;
    manipulator->removedFromHandler();
}

bool RgManipHandler::contains(const RgManipulator* manipulator) const
{
    RtDLListReadCursor cursor(list);
    for (cursor.first(); cursor.isValid(); cursor.next()) {
        if (*static_cast<RgManipulator* const*>(cursor.data()) == manipulator)
            return true;
    }
    return false;
}

void RgManipHandler::setChangeCallback(ChangeCallback callback, void* userData)
{
    changeCallback = callback;
    callbackData = userData;
}

void RgManipHandler::setDebugHook(RgManipDebugHook* hook) { debugHook = hook; }

void RgManipHandler::buttonPressEvent(RgDrawingArea* area, int x, int y, int state)
{
    // Trace being true implies a non-null hook, which the later trace lines rely on.
    const bool trace = debugHook && debugHook->tracePress(area, x, 0, state);
    if (trace)
        std::cerr << "click_debugging: ManipHandler::buttonPressEvent():\n";

    // 2.0 is the no-hit depth, and the strict comparison below never lets it win. Depths 0.4, 0.1,
    // 2.0 choose the second; on a tie the earlier in the list stays.
    float bestDepth = 2.0f;
    RgManipulator* chosen = nullptr;
    // A manipulator may leave the list while it is asked; the cursor keeps
    // its place.
    RtDLListReadCursor cursor(list);
    for (cursor.first(); cursor.isValid(); cursor.next()) {
        RgManipulator* manipulator = *static_cast<RgManipulator* const*>(cursor.data());
        if (!manipulator->enabled)
            continue;
        // Runs for candidates that lose as well, so their recorded button state changes too.
        const float depth = manipulator->pickDepth(area, x, y, state);
        if (trace)
            std::cerr << "click_debugging:" << " manip_name=" << debugHook->manipulatorName(manipulator)
                      << ":" << " depth: " << depth << "\n";
        if (depth < bestDepth) {
            bestDepth = depth;
            chosen = manipulator;
        }
    }
    if (trace)
        std::cerr << "click_debugging: min_manip: " << static_cast<const void*>(chosen) << "\n";

    if (chosen) {
        // Active before the press, so that a press removing its manipulator
        // leaves none active.
        active = chosen;
        chosen->buttonPress(area);
    }
    notifyChanged();
}

void RgManipHandler::motionEvent(RgDrawingArea* area, int x, int y)
{
    if (!active)
        return;
    active->drag(area, x, y);
    notifyChanged();
}

void RgManipHandler::buttonReleaseEvent(RgDrawingArea* area)
{
    if (!active)
        return;
    active->buttonRelease(area);
    // Activity ends only after this call, so a change callback still sees the released manipulator
    // through activeManipulator().
    notifyChanged();
    active = nullptr;
}

void RgManipHandler::notifyChanged()
{
    if (changeCallback)
        changeCallback(this, callbackData);
    else
        requestRedraw();
}
