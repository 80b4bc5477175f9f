// The menus of the viewer's main window, its short-cut table and the table
// of menu items the core changes later: one copy for both front ends, over
// the core class T (View3D::View3DImpl). T provides the commands named below,
// the record T::MenuItemSpec {label; command; toggle} and the record template
// T::BasicMenuWidgets<W> with the members removeReference, saveCalibration,
// undo, redo and localManipulation. Each table is built on first use and
// kept until the process ends.
#ifndef VIEWER_MENU_TABLES_H
#define VIEWER_MENU_TABLES_H

#include "viewer/RuMenuCommand.h"

template <class T>
const RtDArray<BasicMenuCommand<T>>& ViewerFileMenu()
{
    static const RtDArray<BasicMenuCommand<T>> table{
        {"Open Calibration...", &T::openCalibrationCommand},
        {"Open Calib Params...", &T::openCalibParamsCommand},
        {"Open Reference Calibration...", &T::openReferenceCalibrationCommand},
        {"Remove Reference Calibration", &T::removeReferenceCalibrationCommand},
        {RtStr(), nullptr},
        {"Import Calibration...", &T::importCalibrationCommand},
        {"Import Camera Set...", &T::importCameraSetCommand},
        {"Import Camera Params...", &T::importCameraParamsCommand},
        {RtStr(), nullptr},
        {"Export Camera Set...", &T::exportCameraSetCommand},
        {"Export Camera Params...", &T::exportCameraParamsCommand},
        {RtStr(), nullptr},
        {"Save Calibration", &T::saveCalibrationCommand},
        {"Save Calibration As...", &T::saveCalibrationAsCommand},
        {RtStr(), nullptr},
        {"Exit", &T::exitCommand},
    };
    return table;
}

template <class T>
const RtDArray<BasicMenuCommand<T>>& ViewerEditMenu()
{
    static const RtDArray<BasicMenuCommand<T>> table{
        {"&Undo", &T::undoCommand},
        {"&Redo", &T::redoCommand},
        {RtStr(), nullptr},
        {"Cu&t", &T::cutCommand},
        {"&Copy", &T::copyCommand},
        {"&Paste", &T::pasteCommand},
    };
    return table;
}

template <class T>
const RtDArray<BasicMenuCommand<T>>& ViewerViewMenu()
{
    static const RtDArray<BasicMenuCommand<T>> table{
        {"Aim At &Center", &T::aimAtCenterCommand},
        {"Aim At Selected", &T::aimAtSelectedCommand},
    };
    return table;
}

template <class T>
const RtDArray<BasicMenuCommand<T>>& ViewerToolsMenu()
{
    static const RtDArray<BasicMenuCommand<T>> table{
        {"Visibility Lattice...", &T::visibilityLatticeCommand},
    };
    return table;
}

template <class T>
const RtDArray<typename T::MenuItemSpec>& ViewerOptionsMenu()
{
    static const RtDArray<typename T::MenuItemSpec> table{
        {"Local Manipulation", &T::localManipulationCommand, true},
        {"Floor...", &T::floorCommand, false},
    };
    return table;
}

template <class T>
const RtDArray<BasicMenuCommand<T>>& ViewerHelpMenu()
{
    static const RtDArray<BasicMenuCommand<T>> table{
        {"On Version...", &T::versionCommand},
        {"On Changes...", &T::changesCommand},
    };
    return table;
}

// Ctrl+S aims at the selection; saving the calibration has no key.
template <class T>
const RtDArray<BasicShortCutTableEntry<T>>& ViewerShortCuts()
{
    static const RtDArray<BasicShortCutTableEntry<T>> table{
        {&T::exitCommand, "Ctrl+E"},
        {&T::undoCommand, "Ctrl+Z"},
        {&T::redoCommand, "Ctrl+Shift+Z"},
        {&T::cutCommand, "Ctrl+X"},
        {&T::copyCommand, "Ctrl+C"},
        {&T::pasteCommand, "Ctrl+V"},
        {&T::aimAtSelectedCommand, "Ctrl+S"},
    };
    return table;
}

template <class T>
RtStr ViewerShortCutFor(void (T::*command)())
{
    return RuShortCutFor(ViewerShortCuts<T>(), command);
}

template <class T, class W>
const RtDArray<BasicWidgetMenuEntry<T, W, typename T::template BasicMenuWidgets<W>>>& ViewerMenuWidgetTable()
{
    typedef typename T::template BasicMenuWidgets<W> M;
    static const RtDArray<BasicWidgetMenuEntry<T, W, M>> table{
        {&T::removeReferenceCalibrationCommand, &M::removeReference},
        {&T::saveCalibrationCommand, &M::saveCalibration},
        {&T::undoCommand, &M::undo},
        {&T::redoCommand, &M::redo},
        {&T::localManipulationCommand, &M::localManipulation},
    };
    return table;
}

#endif
