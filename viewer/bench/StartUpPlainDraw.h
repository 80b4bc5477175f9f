// What the plain start-up programs do beside the viewers: read the cameras
// of a calibration file and draw, in the current GL context, what the viewers
// draw at start-up: per camera the 4 frustum triangles, the two image-axis
// arrows and the id label, and the floor lines, from one vertex array per kind
// and the labels as textured quads from one texture.
#ifndef STARTUP_PLAIN_DRAW_H
#define STARTUP_PLAIN_DRAW_H

#include <vector>

struct CameraRecord {
    double L[11];
    double region[4];  // left, right, top, bottom; all 0 when unset
};

// Empty when the file cannot be read or holds no camera.
std::vector<CameraRecord> PlainReadCameras(const char* path);
void PlainDraw(const std::vector<CameraRecord>& cameras, int width, int height);

#endif
