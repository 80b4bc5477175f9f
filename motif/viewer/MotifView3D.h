// The Motif form of the viewer's facade: it owns the implementation object,
// builds the main window under the top-level shell and manages it once the
// loads of the start-up are done.
#ifndef MOTIF_VIEW3D_H
#define MOTIF_VIEW3D_H

#include <Xm/Xm.h>

#include "viewer/View3D.h"

class MotifView3D : public View3D
{
public:
    class Impl;

    MotifView3D();
    ~MotifView3D() override;
    MotifView3D(const MotifView3D&) = delete;
    MotifView3D& operator=(const MotifView3D&) = delete;

    View3DImpl& impl() override;

    // The main form takes name; nothing is managed yet.
    void buildWidgets(Widget parent, const char* name);
    // Undo, Redo and the camera list brought up to date; the main form
    // managed.
    void prepareToRealize();

private:
    Impl* impl_;
};

#endif
