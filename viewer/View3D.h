// The facade through which a front end's start-up reaches the viewer core.
// The front end's subclass owns its View3D::View3DImpl and deletes it with
// the facade.
#ifndef VIEWER_VIEW3D_H
#define VIEWER_VIEW3D_H

class View3D {
public:
    // The polymorphic base of the core object.
    class Impl {
    public:
        virtual ~Impl() {}
    };
    class View3DImpl;

    virtual ~View3D() {}
    virtual View3DImpl& impl() = 0;

    // Each with the process-wide status chain.
    void importCalibParams(const char* path);
    void openCalibration(const char* path);
    void openReferenceCalibration(const char* path);
    // Once the main window is realized or shown.
    void afterRealize();
};

#endif
