/*
 * Thin wrappers over GL's display-list calls, handling one list at a time.
 */
#include "animgraphics/RagModelComponent.h"

#include <GL/gl.h>

int32_t RagGlGenList()
{
    return int32_t(glGenLists(1));
}

void RagGlDeleteList(int32_t list)
{
    glDeleteLists(GLuint(list), 1);
}
