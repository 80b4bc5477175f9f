// The commands the facade and the client objects reach. The file and
// lattice commands are not built yet: until then each does nothing, so that
// a front end can already be put together and tested.
#include "viewer/View3DImpl.h"

void View3D::View3DImpl::importCalibParams(const char*) {}

void View3D::View3DImpl::openCalibration(const char*) {}

void View3D::View3DImpl::openReferenceCalibration(const char*) {}

void View3D::View3DImpl::latticeChanged() {}
