/*
 * Hands each start-up call of the facade unchanged to the core object that the front end's
 * subclass returns from impl().
 */
#include "viewer/View3D.h"

#include "viewer/View3DImpl.h"

void View3D::importCalibParams(const char* path)
{
    impl().importCalibParams(path);
}

void View3D::openCalibration(const char* path)
{
    impl().openCalibration(path);
}

void View3D::openReferenceCalibration(const char* path)
{
    impl().openReferenceCalibration(path);
}

void View3D::afterRealize()
{
    impl().afterRealize();
}
