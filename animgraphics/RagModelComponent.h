// The small base shared by the drawable parts of a model (materials and
// bodies), and the display-list calls the materials compile into.
#ifndef RAG_MODEL_COMPONENT_H
#define RAG_MODEL_COMPONENT_H

#include <cstdint>

class Rag_ModelComponent {
public:
    enum { MaterialKind = 0, BodyKind = 3 };

    explicit Rag_ModelComponent(int32_t kind) : componentKind(kind) {}
    virtual ~Rag_ModelComponent() {}

    int32_t componentKind;
};

// One new display-list name; 0 when GL has none to give.
int32_t RagGlGenList();
void RagGlDeleteList(int32_t list);

#endif
